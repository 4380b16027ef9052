/*
 * Runs install_menu_bar against an installer that writes down each step instead of touching a real
 * menu. The list of steps shows the order: the main menu first, then the window and help menus if
 * the bar has them. A failing step ends the installation and its error is returned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/menu/default_menu.hpp"
#include "shell/menu/install.hpp"

namespace talmire::shell::menu {
namespace {

class RecordingInstaller final : public MenuInstaller {
 public:
  std::vector<std::string> steps;
  // Prefix of the step that is to fail; unset means that every step succeeds.
  std::optional<std::string> fail_at;

  std::expected<void, Error> set_main_menu(const MenuBar& bar) override {
    return record("main:" + std::to_string(bar.submenus.size()));
  }
  std::expected<void, Error> set_windows_menu(const Submenu& submenu) override {
    return record("windows:" + submenu.title);
  }
  std::expected<void, Error> set_help_menu(const Submenu& submenu) override {
    return record("help:" + submenu.title);
  }

 private:
  std::expected<void, Error> record(std::string step) {
    const bool fail = fail_at && step.starts_with(*fail_at);
    // The step is noted even when it fails, so a refused one is still the last in the list. The
    // prefix is tested first because the string is moved away here.
    steps.push_back(std::move(step));
    if (fail) return std::unexpected(Error{"refused"});
    return {};
  }
};

MenuBar bar() { return build_default_menu("TALMIRE", AboutData{}, "TALMIRE"); }

TEST(MenuInstall, MainMenuThenWindowsAndHelpMenus) {
  RecordingInstaller installer;
  ASSERT_TRUE(install_menu_bar(bar(), installer));
  EXPECT_EQ(installer.steps, (std::vector<std::string>{"main:6", "windows:Window", "help:Help"}));
}

TEST(MenuInstall, MissingSubmenusAreSkipped) {
  auto without = bar();
  std::erase_if(without.submenus, [](const Submenu& s) { return s.id == kWindowMenuId; });
  RecordingInstaller installer;
  ASSERT_TRUE(install_menu_bar(without, installer));
  EXPECT_EQ(installer.steps, (std::vector<std::string>{"main:5", "help:Help"}));

  // Removes from the same bar as before, so the submenu count goes from 6 to 5 and now to 4.
  std::erase_if(without.submenus, [](const Submenu& s) { return s.id == kHelpMenuId; });
  RecordingInstaller second;
  ASSERT_TRUE(install_menu_bar(without, second));
  EXPECT_EQ(second.steps, (std::vector<std::string>{"main:4"}));
}

TEST(MenuInstall, StopsAtTheFirstError) {
  RecordingInstaller installer;
  installer.fail_at = "main";
  const auto installed = install_menu_bar(bar(), installer);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().description, "refused");
  // "main" matches "main:6"; nothing may follow it.
  EXPECT_EQ(installer.steps, (std::vector<std::string>{"main:6"}));
}

TEST(MenuInstall, FindSubmenu) {
  const auto menu = bar();
  ASSERT_NE(find_submenu(menu, kHelpMenuId), nullptr);
  EXPECT_EQ(find_submenu(menu, kHelpMenuId)->title, "Help");
  EXPECT_EQ(find_submenu(menu, "nope"), nullptr);
}

}  // namespace
}  // namespace talmire::shell::menu
