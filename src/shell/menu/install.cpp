/*
 * Hands a built bar to the installer, then points out its Window and Help submenus.
 */
#include "shell/menu/install.hpp"

namespace talmire::shell::menu {

// Searches the top level only; the result points into `bar`.
const Submenu* find_submenu(const MenuBar& bar, std::string_view id) noexcept {
  for (const auto& submenu : bar.submenus) {
    if (submenu.id == id) return &submenu;
  }
  return nullptr;
}

// The first failure ends the sequence, and steps already done stay done.
std::expected<void, Error> install_menu_bar(const MenuBar& bar, MenuInstaller& installer) {
  if (auto done = installer.set_main_menu(bar); !done) return done;
  if (const auto* window = find_submenu(bar, kWindowMenuId)) {
    if (auto done = installer.set_windows_menu(*window); !done) return done;
  }
  if (const auto* help = find_submenu(bar, kHelpMenuId)) {
    if (auto done = installer.set_help_menu(*help); !done) return done;
  }
  return {};
}

}  // namespace talmire::shell::menu
