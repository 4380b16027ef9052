#pragma once
// Turning the menu model's key equivalents into GTK accelerators.
//
// Key equivalents are written for a keyboard with Command and Option keys.
// On this platform:
//   Command -> Ctrl, Option -> Alt, Shift -> Shift,
//   Control -> Super (the one modifier left; Ctrl is taken by Command).
// Toggle Full Screen also answers to F11, the desktop's usual key for it;
// the client keeps F11 from the page, so that full screen can always end.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/error.hpp"
#include "shell/menu/menu_model.hpp"

namespace talmire::shell::gtk {

// Every accelerator of one item: its own key equivalent (if any) plus the
// platform's customary extra keys for the action.
[[nodiscard]] std::expected<std::vector<std::string>, Error> gtk_accelerators(
    const menu::ActionItem& item);

// True for the keys the client keeps from the page (F11).
[[nodiscard]] bool kept_from_page(std::string_view accelerator) noexcept;

}  // namespace talmire::shell::gtk
