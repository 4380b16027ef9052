#pragma once
// Makes the web view of a window from its settings: engine settings, page
// scripts, and the rules for new windows, downloads, the context menu and
// the inspector.

#include <webkit/webkit.h>

#include <expected>

#include "shell/app/platform.hpp"
#include "shell/context/app_context.hpp"
#include "shell/core/error.hpp"

namespace talmire::shell::gtk {

// A new (floating) web view in `context`'s web processes and `session`'s
// storage. Its page loads nothing yet. A load whose server stays silent
// for the options' limit is stopped. In a build for isolated pages it shows
// no document without isolation and runs no shared or service worker; an
// engine that offers no switch for those workers is an error.
[[nodiscard]] std::expected<WebKitWebView*, Error> make_web_view(WebKitWebContext* context,
                                                                 WebKitNetworkSession* session,
                                                                 const WindowConfig& config,
                                                                 const WebViewSetup& setup,
                                                                 const PlatformOptions& options);

}  // namespace talmire::shell::gtk
