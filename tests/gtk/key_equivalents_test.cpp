// The keys of the default menu on this platform, as the README lists them:
// Command is Ctrl, Option Alt, Shift Shift and Control Super, and Toggle
// Full Screen also answers to F11.

#include "shell/platform/gtk/menu/key_equivalents.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "shell/menu/default_menu.hpp"
#include "shell/menu/labels.hpp"

namespace talmire::shell::gtk {
namespace {

// An accelerator as a person reads it, e.g. "<Control><Shift>z" as "Ctrl+Shift+Z".
std::string as_read(const std::string& accelerator) {
  guint key = 0;
  GdkModifierType mods{};
  if (!gtk_accelerator_parse(accelerator.c_str(), &key, &mods)) return "unparsed " + accelerator;
  std::string text;
  if ((mods & GDK_CONTROL_MASK) != 0) text += "Ctrl+";
  if ((mods & GDK_SUPER_MASK) != 0) text += "Super+";
  if ((mods & GDK_ALT_MASK) != 0) text += "Alt+";
  if ((mods & GDK_SHIFT_MASK) != 0) text += "Shift+";
  std::string name = gdk_keyval_name(gdk_keyval_to_lower(key));
  if (name.size() == 1) name[0] = static_cast<char>(std::toupper(name[0]));
  return text + name;
}

TEST(KeyEquivalents, TheDefaultMenusKeysAreTheOnesTheReadmeLists) {
  const std::map<std::string, std::vector<std::string>> expected = {
      {"Hide TALMIRE", {"Ctrl+H"}},
      {"Hide Others", {"Ctrl+Alt+H"}},
      {"Quit TALMIRE", {"Ctrl+Q"}},
      {"Close Window", {"Ctrl+W"}},
      {"Undo", {"Ctrl+Z"}},
      {"Redo", {"Ctrl+Shift+Z"}},
      {"Cut", {"Ctrl+X"}},
      {"Copy", {"Ctrl+C"}},
      {"Paste", {"Ctrl+V"}},
      {"Select All", {"Ctrl+A"}},
      {"Toggle Full Screen", {"Ctrl+Super+F", "F11"}},
      {"Minimize", {"Ctrl+M"}},
  };
  const auto bar = menu::build_default_menu("TALMIRE", {}, "TALMIRE");
  std::map<std::string, std::vector<std::string>> seen;
  for (const auto& submenu : bar.submenus) {
    for (const auto& item : submenu.items) {
      const auto* action = std::get_if<menu::ActionItem>(&item);
      if (action == nullptr) continue;
      const auto accelerators = gtk_accelerators(*action);
      ASSERT_TRUE(accelerators.has_value()) << action->label;
      if (accelerators->empty()) continue;
      std::vector<std::string> read;
      for (const auto& accelerator : *accelerators) read.push_back(as_read(accelerator));
      // Close Window is in two menus, with the same keys.
      const auto [at, added] = seen.emplace(menu::display_label(action->label), read);
      if (!added) {
        EXPECT_EQ(at->second, read) << action->label;
      }
    }
  }
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace talmire::shell::gtk
