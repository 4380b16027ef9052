#pragma once
// The engine's switchable features (webkit_settings_get_all_features), by
// their identifiers: what the web view's settings turn off for the game.

#include <webkit/webkit.h>

#include <string_view>

namespace talmire::shell::gtk {

// Turns the engine's feature `identifier` off in `settings`; false when the
// engine has no such feature.
[[nodiscard]] bool turn_off_feature(WebKitSettings* settings, std::string_view identifier);

}  // namespace talmire::shell::gtk
