#pragma once
// Installing a menu bar: the platform makes it the application's main menu,
// then the submenus with the window and help ids are handed over as the
// windows menu and the help menu. A submenu that is not there is skipped.

#include <expected>

#include "shell/core/error.hpp"
#include "shell/menu/menu_model.hpp"

namespace talmire::shell::menu {

// The platform's side of the install step.
class MenuInstaller {
 public:
  MenuInstaller() = default;
  MenuInstaller(const MenuInstaller&) = delete;
  MenuInstaller& operator=(const MenuInstaller&) = delete;
  virtual ~MenuInstaller() = default;

  virtual std::expected<void, Error> set_main_menu(const MenuBar& bar) = 0;
  virtual std::expected<void, Error> set_windows_menu(const Submenu& submenu) = 0;
  virtual std::expected<void, Error> set_help_menu(const Submenu& submenu) = 0;
};

// The top-level submenu with `id`, or nullptr.
[[nodiscard]] const Submenu* find_submenu(const MenuBar& bar, std::string_view id) noexcept;

// Runs the install step through `installer`; stops at its first error.
[[nodiscard]] std::expected<void, Error> install_menu_bar(const MenuBar& bar,
                                                          MenuInstaller& installer);

}  // namespace talmire::shell::menu
