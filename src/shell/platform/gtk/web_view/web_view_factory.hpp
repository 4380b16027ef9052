#pragma once
// Makes the web view of a window from its settings: engine settings, page
// scripts, and the rules for new windows, downloads, the context menu and
// the inspector.

#include <webkit/webkit.h>

#include <chrono>

#include "shell/app/platform.hpp"
#include "shell/context/app_context.hpp"

namespace talmire::shell::gtk {

// A new (floating) web view in `context`'s web processes and `session`'s
// storage. Its page loads nothing yet. A load whose server stays silent
// for `silence_limit` is stopped.
[[nodiscard]] WebKitWebView* make_web_view(WebKitWebContext* context, WebKitNetworkSession* session,
                                           const WindowConfig& config, const WebViewSetup& setup,
                                           std::chrono::seconds silence_limit);

}  // namespace talmire::shell::gtk
