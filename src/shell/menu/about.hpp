#pragma once
// The about panel's data, gathered when the menu is built.

#include <optional>
#include <string>

#include "shell/context/app_context.hpp"
#include "shell/menu/menu_model.hpp"

namespace talmire::shell::menu {

// Name and version from the package information; the copyright and the
// publisher (as the one author) only when the configuration sets them.
[[nodiscard]] AboutData about_data(const PackageInfo& package, const PackagingConfig& packaging);

// What the standard about panel is opened with: the name, the version, and
// the copyright when there is one (no short version, icon, credits or authors).
struct AboutPanelOptions {
  std::string application_name;
  std::string application_version;
  std::optional<std::string> copyright;
  bool operator==(const AboutPanelOptions&) const = default;
};
[[nodiscard]] AboutPanelOptions about_panel_options(const AboutData& about);

}  // namespace talmire::shell::menu
