/*
 * Builds the whole default menu bar as plain data, without touching the system's menus. Small
 * helpers make the items and their key equivalents, each submenu is filled as a local value, and
 * the finished ones are moved into the bar. The Window and Help submenus carry ids that
 * install.cpp later searches for.
 */
#include "shell/menu/default_menu.hpp"

#include <utility>

#include "shell/menu/labels.hpp"

namespace talmire::shell::menu {
namespace {

// Sets the command modifier only; callers that need a further modifier add it to the returned
// value.
KeyEquivalent command(std::string key) {
  return KeyEquivalent{.key = std::move(key), .command = true};
}

// Leaving out `key` gives an item without a shortcut, such as Zoom or About.
ActionItem item(StandardAction action, std::string label,
                std::optional<KeyEquivalent> key = std::nullopt) {
  return ActionItem{.action = action, .label = std::move(label), .key = std::move(key)};
}

// Shared by the Window and File submenus, so label and shortcut stay the same in both.
ActionItem close_window() {
  return item(StandardAction::CloseWindow, "C&lose Window", command("w"));
}

}  // namespace

MenuBar build_default_menu(const std::string& product_name, AboutData about,
                           const std::optional<std::string>& running_name) {
  // Built in this order: Window, Help, the application submenu, File, Edit,
  // View; the bar then puts them in reading order.
  Submenu window{.id = kWindowMenuId,
                 .title = "Window",
                 .items = {item(StandardAction::Minimize, "&Minimize", command("m")),
                           item(StandardAction::Zoom, "Zoom"), Separator{}, close_window()},
                 .services = false};

  // Help starts with no items, yet it must be in the bar for install_menu_bar to find it.
  Submenu help{.id = kHelpMenuId, .title = "Help", .items = {}, .services = false};

  // Hide already uses Command+H, so the option modifier sets this one apart.
  KeyEquivalent hide_others = command("h");
  hide_others.option = true;
  // The one submenu with `services` set. It is nested in the application submenu and so is never
  // pushed onto the bar itself.
  Submenu services{.id = kServicesMenuId, .title = "Services", .items = {}, .services = true};
  Submenu application{
      .id = kAppMenuId,
      .title = product_name,
      .items = {item(StandardAction::About, named_label("About", running_name)), Separator{},
                std::move(services), Separator{},
                item(StandardAction::Hide, named_label("Hide", running_name), command("h")),
                item(StandardAction::HideOthers, "Hide Others", hide_others), Separator{},
                item(StandardAction::Quit, named_label("Quit", running_name), command("q"))},
      .services = false};

  Submenu file{.id = kFileMenuId, .title = "File", .items = {close_window()}, .services = false};

  // Command+Z with shift added, as plain Command+Z is Undo.
  KeyEquivalent redo = command("z");
  redo.shift = true;
  Submenu edit{.id = kEditMenuId,
               .title = "Edit",
               .items = {item(StandardAction::Undo, "Undo", command("z")),
                         item(StandardAction::Redo, "Redo", redo), Separator{},
                         item(StandardAction::Cut, "Cu&t", command("x")),
                         item(StandardAction::Copy, "&Copy", command("c")),
                         item(StandardAction::Paste, "&Paste", command("v")),
                         item(StandardAction::SelectAll, "Select &All", command("a"))},
               .services = false};

  // command() has set the command modifier already, so the result is Control+Command+F.
  KeyEquivalent full_screen = command("f");
  full_screen.control = true;
  Submenu view{.id = kViewMenuId,
               .title = "View",
               .items = {item(StandardAction::ToggleFullScreen, "Toggle Full Screen", full_screen)},
               .services = false};

  MenuBar bar;
  bar.about = std::move(about);
  bar.submenus.reserve(6);
  // The order of these calls is the order in the bar, whatever order the submenus were built in.
  bar.submenus.push_back(std::move(application));
  bar.submenus.push_back(std::move(file));
  bar.submenus.push_back(std::move(edit));
  bar.submenus.push_back(std::move(view));
  bar.submenus.push_back(std::move(window));
  bar.submenus.push_back(std::move(help));
  return bar;
}

}  // namespace talmire::shell::menu
