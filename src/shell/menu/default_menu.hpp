#pragma once
// The shell's default application menu.

#include <optional>
#include <string>

#include "shell/menu/menu_model.hpp"

namespace talmire::shell::menu {

// Internal ids of the submenus that nothing looks up.
inline constexpr const char* kAppMenuId = "__shell_app_menu";
inline constexpr const char* kServicesMenuId = "__shell_services_menu";
inline constexpr const char* kFileMenuId = "__shell_file_menu";
inline constexpr const char* kEditMenuId = "__shell_edit_menu";
inline constexpr const char* kViewMenuId = "__shell_view_menu";

// Builds the menu bar: the application submenu (titled `product_name`),
// File, Edit, View, Window and Help. `running_name` is the name under which
// the system runs the application; it goes into "About", "Hide" and "Quit".
[[nodiscard]] MenuBar build_default_menu(const std::string& product_name, AboutData about,
                                         const std::optional<std::string>& running_name);

}  // namespace talmire::shell::menu
