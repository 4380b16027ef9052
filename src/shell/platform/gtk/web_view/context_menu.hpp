#pragma once
// The right-click menu of a game: the engine's menu less everything that
// would leave, restart or open something beside the game (Back, Forward,
// Stop, Reload, opening links and media, downloads, the inspector). What
// stays is editing, copying and spelling, so that a text field or selected
// text still has Cut, Copy, Paste and Select All. A menu left with nothing
// is not shown. The page's own contextmenu listener runs before all this;
// its preventDefault() means no menu at all, as the engine has it.

#include <webkit/webkit.h>

namespace talmire::shell::gtk {

// True for the engine's menu items that a game's menu keeps.
[[nodiscard]] bool keeps_context_menu_action(WebKitContextMenuAction action) noexcept;

// Removes from `menu` the items not kept, then the separators left at either
// end or next to each other. True if anything is left to show.
bool trim_context_menu(WebKitContextMenu* menu);

// From now on `view`'s right-click menu holds only the items kept.
void trim_context_menus(WebKitWebView* view);

}  // namespace talmire::shell::gtk
