#pragma once
// Shows the client's own page, instead of the engine's bare error, when the
// web view cannot load a page (no network, refused connection, TLS error).
// The page's "Try again" loads the start address; nothing retries by itself.
// Each time it is shown, the warning failed_start_page names why (its
// failure_name).

#include <webkit/webkit.h>

#include <optional>
#include <string_view>

#include "shell/page/own_pages.hpp"

namespace talmire::shell::gtk {

// From now on, failed loads in `view`'s main frame show the failure page,
// whose "Try again" loads `start_address`. `app_name` names the client in it.
void explain_load_failures(WebKitWebView* view, std::string_view app_name,
                           std::string_view start_address);

// Shows the failure page for `failure` now, in a view that explains its
// load failures.
void show_load_failure(WebKitWebView* view, const LoadFailure& failure);

}  // namespace talmire::shell::gtk
