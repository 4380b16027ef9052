// Which of the engine's right-click items a game's menu keeps, and what is
// left of menus built from the engine's own items.

#include "shell/platform/gtk/web_view/context_menu.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk {
namespace {

// Checks the menu filter at two levels: the yes-or-no rule for a single stock action, then the
// trimming of a whole menu. For the second, a list of actions is turned into a real WebKit menu,
// trimmed in place and read back into a list of the same form. One vector comparison then covers
// which items stay, their order and where the separators fall. The builder and the reader must
// agree on the value that stands for a separator, or the lists could not be compared.
TEST(GameContextMenu, KeepsEditingAndDropsWhatLeavesOrRestartsTheGame) {
  // Custom items are expected to go as well, so an item with no stock meaning is not kept by
  // default.
  const struct {
    WebKitContextMenuAction action;
    bool kept;
  } cases[] = {
      {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, false},
      {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, false},
      {WEBKIT_CONTEXT_MENU_ACTION_STOP, false},
      {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, false},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, false},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, false},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, false},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, false},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW, false},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, false},
      {WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, false},
      {WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN, false},
      {WEBKIT_CONTEXT_MENU_ACTION_CUSTOM, false},
      {WEBKIT_CONTEXT_MENU_ACTION_CUT, true},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY, true},
      {WEBKIT_CONTEXT_MENU_ACTION_PASTE, true},
      {WEBKIT_CONTEXT_MENU_ACTION_DELETE, true},
      {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, true},
      {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, true},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, true},
  };
  for (const auto& c : cases) {
    // A failure would otherwise print only the two booleans; the enum's number tells which row it
    // came from.
    SCOPED_TRACE(static_cast<int>(c.action));
    EXPECT_EQ(keeps_context_menu_action(c.action), c.kept);
  }
}

// A separator, in the tables below (the engine's separators have no action).
constexpr WebKitContextMenuAction kSeparator = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

// The caller owns the menu returned. An empty list gives a menu with no items.
GObjectPtr<WebKitContextMenu> menu_of(const std::vector<WebKitContextMenuAction>& actions) {
  auto menu = adopt(webkit_context_menu_new());
  for (const auto action : actions) {
    // The no-action value names no stock item, so a separator needs its own constructor. New items
    // have a floating reference, which the menu takes over, so nothing is released here.
    webkit_context_menu_append(
        menu.get(), action == kSeparator ? webkit_context_menu_item_new_separator()
                                         : webkit_context_menu_item_new_from_stock_action(action));
  }
  return menu;
}

std::vector<WebKitContextMenuAction> actions_of(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuAction> actions;
  // The list and its items still belong to the menu, so neither is freed. An empty GList is a null
  // pointer, which gives an empty vector.
  for (GList* it = webkit_context_menu_get_items(menu); it != nullptr; it = it->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(it->data);
    // An item that is no separator but reports no action would also read back as kSeparator.
    actions.push_back(webkit_context_menu_item_is_separator(item) != FALSE
                          ? kSeparator
                          : webkit_context_menu_item_get_stock_action(item));
  }
  return actions;
}

TEST(GameContextMenu, MenusOfTheEnginesItemsKeepOnlyWhatStaysWithTidySeparators) {
  const struct {
    const char* what;
    std::vector<WebKitContextMenuAction> engine;
    // The expected list after trimming, in menu order. In the row with separators at the ends,
    // dropping reload, stop and back leaves two separators, cut, three separators, paste and one
    // separator; tidying reduces that to cut, separator, paste.
    std::vector<WebKitContextMenuAction> kept;
  } cases[] = {
      {"the page",
       {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
        WEBKIT_CONTEXT_MENU_ACTION_RELOAD, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
       {}},
      {"a page still loading",
       {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_STOP},
       {}},
      {"a link",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD},
       {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}},
      {"an image",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD},
       {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD}},
      {"a video",
       {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY, WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE,
        WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK},
       {}},
      {"a text field",
       {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI},
       {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI}},
      {"selected text, and the inspector after a separator",
       {WEBKIT_CONTEXT_MENU_ACTION_COPY, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
       {WEBKIT_CONTEXT_MENU_ACTION_COPY}},
      {"separators left at the ends and next to each other",
       {kSeparator, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_CUT,
        kSeparator, WEBKIT_CONTEXT_MENU_ACTION_STOP, kSeparator, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_GO_BACK},
       {WEBKIT_CONTEXT_MENU_ACTION_CUT, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_PASTE}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Trimming changes the menu itself, so each row builds a new one.
    const auto menu = menu_of(c.engine);
    // The result tells whether anything is left: false for the page row, whose only separator goes
    // along with its items. This call must come before the read below, which looks at the same
    // menu.
    EXPECT_EQ(trim_context_menu(menu.get()), !c.kept.empty());
    EXPECT_EQ(actions_of(menu.get()), c.kept);
  }
}

}  // namespace
}  // namespace talmire::shell::gtk
