#pragma once
// The shell's built-in command groups, registered at build in this order.

#include <array>
#include <string_view>

namespace talmire::shell {

// The application group's page commands are served by the call dispatcher;
// "channel" carries streamed data from host to page. No tray-icon group.
inline constexpr std::array<std::string_view, 9> kBuiltinPlugins = {
    "path", "event", "window", "webview", "app", "resources", "image", "menu", "channel"};

}  // namespace talmire::shell
