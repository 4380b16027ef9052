#pragma once
// One running instance per desktop session: the application registers its
// id on the session bus; a later launch finds the name taken and asks the
// running instance to show itself instead of starting a second engine.

#include <gio/gio.h>

#include <expected>

#include "shell/app/platform.hpp"
#include "shell/core/error.hpp"

namespace talmire::shell::gtk {

// Registers `app` (a unique application with an id). When another process
// already holds the id, sends it an activation and returns
// Launch::HandedOver; `app` is then done with. Without a session bus there is no one
// to find: the launch runs (see SiteDataLock for what guards the data then).
[[nodiscard]] std::expected<Launch, Error> register_or_hand_over(GApplication* app);

}  // namespace talmire::shell::gtk
