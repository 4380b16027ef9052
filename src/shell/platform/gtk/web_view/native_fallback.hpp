#pragma once
// The stopped-game explanation without a web page: a label and a Reload
// button made with the toolkit, shown in place of the view when its web
// process cannot stay up (RespawnGuard). Nothing restarts by itself: only
// Reload, pressed by the player, loads the start address again.

#include <webkit/webkit.h>

#include "shell/platform/gtk/web_view/own_pages.hpp"
#include "shell/web_view/respawn_guard.hpp"

namespace talmire::shell::gtk {

// The guard of `view`, made on first use and kept with the view; it learns
// of the view's committed pages by itself.
[[nodiscard]] web_view::RespawnGuard& respawn_guard(WebKitWebView* view);

// Hides the view (with whatever layers the client's own views over it) and
// shows the native explanation in its place, in the nearest box above it;
// its Reload removes the explanation, shows the view again and loads
// `texts.start_address`. False (nothing shown) when no box holds the view.
bool show_native_fallback(WebKitWebView* view, const OwnPageTexts& texts);

}  // namespace talmire::shell::gtk
