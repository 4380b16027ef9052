#pragma once
// A time limit on a silent server. A page load whose server has sent
// nothing back (no redirect, no content) within the limit is stopped, and
// the failed-start page says that the game server did not answer, with Try
// again. An answer that has begun to arrive is never cut off: the limit
// ends at the server's response (or a redirect), however slow the body.
// The client's own pages have no limit.

#include <webkit/webkit.h>

#include <chrono>

namespace talmire::shell::gtk {

// From now on, loads in `view`'s main frame are stopped after `limit` of
// silence. `view` must explain its load failures (explain_load_failures).
void stop_silent_loads(WebKitWebView* view, std::chrono::seconds limit);

}  // namespace talmire::shell::gtk
