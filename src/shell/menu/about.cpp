/*
 * Gathers the about data from package and packaging settings, then narrows it to what the panel
 * takes.
 */
#include "shell/menu/about.hpp"

#include "shell/context/semver.hpp"

namespace talmire::shell::menu {

AboutData about_data(const PackageInfo& package, const PackagingConfig& packaging) {
  AboutData about;
  about.name = package.name;
  about.version = context::to_string(package.version);
  about.copyright = packaging.copyright;
  // Without a publisher the author list stays empty.
  if (packaging.publisher) about.authors.push_back(*packaging.publisher);
  return about;
}

AboutPanelOptions about_panel_options(const AboutData& about) {
  return AboutPanelOptions{.application_name = about.name,
                           .application_version = about.version,
                           .copyright = about.copyright};
}

}  // namespace talmire::shell::menu
