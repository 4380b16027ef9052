#pragma once
// Shows the client's own page when the web process of a view ends while the
// view lives: it crashed, was killed (by the system when out of memory, for
// one), or was ended for breaking the bridge protocol. Without it the view
// would keep the last picture of the game, with no word and no way back.

#include <webkit/webkit.h>

#include <string_view>

namespace talmire::shell::gtk {

// From now on, when `view`'s web process ends, the view shows the page that
// says the game stopped; its Reload loads `start_address`. `app_name` names
// the client in it. Nothing reloads by itself.
void explain_web_process_ends(WebKitWebView* view, std::string_view app_name,
                              std::string_view start_address);

// The client is about to end `view`'s web process itself to load the game
// again (the player chose Reload on a game that stopped responding): that
// end is neither explained nor counted as a process that cannot stay up.
void expect_web_process_end(WebKitWebView* view);

}  // namespace talmire::shell::gtk
