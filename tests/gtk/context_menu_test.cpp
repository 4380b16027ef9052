// Which of the engine's right-click items a game's menu keeps.

#include "shell/platform/gtk/web_view/context_menu.hpp"

#include <gtest/gtest.h>

namespace talmire::shell::gtk {
namespace {

// Runs a table of WebKit's stock menu actions through keeps_context_menu_action and compares each
// answer with the expected one. Text editing, spelling guesses and copying a link's address stay;
// navigation, reload, new windows, downloads, the inspector and video fullscreen go.
// WEBKIT_CONTEXT_MENU_ACTION_CUSTOM is expected to go too, so an item without a stock action is
// not kept by default.
TEST(GameContextMenu, KeepsEditingAndDropsWhatLeavesOrRestartsTheGame) {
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
    // The expectation below prints only two booleans on failure, so the trace adds the action's
    // enum number to tell which row was wrong.
    SCOPED_TRACE(static_cast<int>(c.action));
    EXPECT_EQ(keeps_context_menu_action(c.action), c.kept);
  }
}

}  // namespace
}  // namespace talmire::shell::gtk
