#pragma once
// The application menu on GTK: the menu model as a GMenu menu bar, one
// application action per standard action, and their keys (shown in the
// menu, run by each window's key router after the page).

#include <gtk/gtk.h>

#include <expected>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "shell/core/error.hpp"
#include "shell/menu/install.hpp"
#include "shell/menu/menu_model.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"
#include "shell/platform/gtk/menu/about_dialog.hpp"
#include "shell/platform/gtk/window/key_router.hpp"

namespace talmire::shell::gtk {

// The action name ("quit", "close-window", ...) of a standard action.
[[nodiscard]] std::string_view action_name(menu::StandardAction action);

// Installed through the core's install step (menu::install_menu_bar): GTK
// keeps no windows or help menu of its own, so those steps change nothing.
class AppMenu final : public menu::MenuInstaller {
 public:
  // Makes `bar` the menu of `app` and wires its actions. `quit` runs for
  // Quit; `about_logo` (may be null) is the About dialog's picture.
  static std::expected<std::unique_ptr<AppMenu>, Error> install(GtkApplication* app,
                                                                const menu::MenuBar& bar,
                                                                GdkTexture* about_logo,
                                                                std::function<void()> quit);
  // Only install() makes one.
  class Key {
    friend class AppMenu;
    Key() = default;
  };
  AppMenu(Key, GtkApplication* app, const menu::AboutData& about, GdkTexture* about_logo,
          std::function<void()> quit);
  AppMenu(const AppMenu&) = delete;
  AppMenu& operator=(const AppMenu&) = delete;
  ~AppMenu() override;

  // The menu's keys, for the windows to route.
  [[nodiscard]] const std::vector<MenuKey>& keys() const noexcept { return keys_; }

 private:
  std::expected<void, Error> set_main_menu(const menu::MenuBar& bar) override;
  std::expected<void, Error> set_windows_menu(const menu::Submenu& submenu) override;
  std::expected<void, Error> set_help_menu(const menu::Submenu& submenu) override;

  struct Binding {
    AppMenu* owner;
    menu::StandardAction action;
  };

  void add_action(menu::StandardAction action);
  void perform(menu::StandardAction action);
  static void on_activate(GSimpleAction* action, GVariant* parameter, gpointer binding);

  GtkApplication* app_;  // outlives the menu
  AboutDialog about_;
  std::function<void()> quit_;
  std::vector<std::unique_ptr<Binding>> bindings_;
  std::vector<GObjectPtr<GSimpleAction>> actions_;
  std::vector<MenuKey> keys_;
};

}  // namespace talmire::shell::gtk
