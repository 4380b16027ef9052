#pragma once
// Makes the web view of a window from its settings: engine settings, page
// scripts, and the rules for new windows, downloads, the context menu and
// the inspector.

#include <webkit/webkit.h>

#include "shell/app/platform.hpp"
#include "shell/context/app_context.hpp"

namespace talmire::shell::gtk {

// A new (floating) web view in `context`'s web processes and `session`'s
// storage. Its page loads nothing yet.
[[nodiscard]] WebKitWebView* make_web_view(WebKitWebContext* context, WebKitNetworkSession* session,
                                           const WindowConfig& config, const WebViewSetup& setup);

}  // namespace talmire::shell::gtk
