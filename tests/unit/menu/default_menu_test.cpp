// The default application menu as data.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/menu/about.hpp"
#include "shell/menu/default_menu.hpp"
#include "shell/menu/labels.hpp"
#include "support/compiled_context.hpp"

namespace talmire::shell::menu {
namespace {

// The product name and the running name go in separately: the first titles the application
// submenu, the second appears in its About, Hide and Quit items. A test can therefore vary one
// while the other stays as compiled.
MenuBar default_bar(const std::optional<std::string>& running_name = "TALMIRE") {
  const auto context = test_support::compiled_context();
  return build_default_menu(context.package_info.name,
                            about_data(context.package_info, context.config.packaging),
                            running_name);
}

// One row per item: its shown label, or "---" for a separator, ">" + title
// for a submenu; then the key equivalent.
struct Row {
  std::string label;
  std::optional<StandardAction> action;
  std::string keys;  // e.g. "cmd+shift+z"
  bool operator==(const Row&) const = default;
};

// Modifiers come out in the fixed order ctrl, opt, shift, cmd, so expected strings must use it
// too: Redo is "shift+cmd+z". An item without a key equivalent gives an empty string.
std::string keys_of(const std::optional<KeyEquivalent>& key) {
  if (!key) return "";
  std::string text;
  if (key->control) text += "ctrl+";
  if (key->option) text += "opt+";
  if (key->shift) text += "shift+";
  if (key->command) text += "cmd+";
  return text + key->key;
}

// Goes one level deep: a nested submenu becomes a single row with its title, and its own items do
// not show. The last branch takes whatever is neither action nor separator as a Submenu; std::get
// would throw for another kind.
std::vector<Row> rows(const Submenu& submenu) {
  std::vector<Row> out;
  for (const auto& item : submenu.items) {
    if (const auto* action = std::get_if<ActionItem>(&item)) {
      // The label is compared as shown, with its mnemonic marks removed, so a lost mark cannot be
      // noticed through these rows. StoredLabelsKeepTheirMnemonics looks at the stored text for
      // that reason.
      out.push_back({display_label(action->label), action->action, keys_of(action->key)});
    } else if (std::holds_alternative<Separator>(item)) {
      out.push_back({"---", std::nullopt, ""});
    } else {
      out.push_back({">" + std::get<Submenu>(item).title, std::nullopt, ""});
    }
  }
  return out;
}

// Lets GoogleTest print rows when a comparison fails. The action is not printed, so two rows that
// differ only there look alike in the message.
std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << row.label << " [" << row.keys << "]";
}

using A = StandardAction;

TEST(DefaultMenu, SubmenusInOrder) {
  const auto bar = default_bar();
  std::vector<std::string> titles;
  for (const auto& submenu : bar.submenus) titles.push_back(submenu.title);
  EXPECT_EQ(titles,
            (std::vector<std::string>{"TALMIRE", "File", "Edit", "View", "Window", "Help"}));
  // The ids matter besides the titles, because find_submenu looks submenus up by id.
  EXPECT_EQ(bar.submenus[4].id, kWindowMenuId);
  EXPECT_EQ(bar.submenus[5].id, kHelpMenuId);
  EXPECT_TRUE(bar.submenus[5].items.empty());
}

// Whole row lists are compared, so an added, missing or moved item fails as well as a changed one.
// Close Window is expected twice, under File and under Window, with the same action and key.
TEST(DefaultMenu, Items) {
  const auto bar = default_bar();
  EXPECT_EQ(rows(bar.submenus[0]), (std::vector<Row>{{"About TALMIRE", A::About, ""},
                                                     {"---", std::nullopt, ""},
                                                     {">Services", std::nullopt, ""},
                                                     {"---", std::nullopt, ""},
                                                     {"Hide TALMIRE", A::Hide, "cmd+h"},
                                                     {"Hide Others", A::HideOthers, "opt+cmd+h"},
                                                     {"---", std::nullopt, ""},
                                                     {"Quit TALMIRE", A::Quit, "cmd+q"}}));
  EXPECT_EQ(rows(bar.submenus[1]), (std::vector<Row>{{"Close Window", A::CloseWindow, "cmd+w"}}));
  EXPECT_EQ(rows(bar.submenus[2]), (std::vector<Row>{{"Undo", A::Undo, "cmd+z"},
                                                     {"Redo", A::Redo, "shift+cmd+z"},
                                                     {"---", std::nullopt, ""},
                                                     {"Cut", A::Cut, "cmd+x"},
                                                     {"Copy", A::Copy, "cmd+c"},
                                                     {"Paste", A::Paste, "cmd+v"},
                                                     {"Select All", A::SelectAll, "cmd+a"}}));
  EXPECT_EQ(rows(bar.submenus[3]),
            (std::vector<Row>{{"Toggle Full Screen", A::ToggleFullScreen, "ctrl+cmd+f"}}));
  EXPECT_EQ(rows(bar.submenus[4]), (std::vector<Row>{{"Minimize", A::Minimize, "cmd+m"},
                                                     {"Zoom", A::Zoom, ""},
                                                     {"---", std::nullopt, ""},
                                                     {"Close Window", A::CloseWindow, "cmd+w"}}));
}

TEST(DefaultMenu, StoredLabelsKeepTheirMnemonics) {
  const auto bar = default_bar();
  std::vector<std::string> stored;
  for (const auto& submenu : bar.submenus) {
    for (const auto& item : submenu.items) {
      // Reads the stored label directly instead of going through rows(), which would strip the "&"
      // marks.
      if (const auto* action = std::get_if<ActionItem>(&item)) stored.push_back(action->label);
    }
  }
  // Each label may sit in any submenu; only its presence with the mark in the right place is
  // checked, not its position.
  for (const char* label :
       {"&Copy", "Cu&t", "&Paste", "Select &All", "&Minimize", "C&lose Window"}) {
    EXPECT_NE(std::find(stored.begin(), stored.end(), label), stored.end()) << label;
  }
}

TEST(DefaultMenu, ServicesSubmenuStartsEmpty) {
  const auto bar = default_bar();
  // Item 2 follows About and the first separator. std::get throws if the order changes and
  // something other than a submenu stands there.
  const auto& services = std::get<Submenu>(bar.submenus[0].items[2]);
  EXPECT_TRUE(services.services);
  EXPECT_TRUE(services.items.empty());
}

TEST(DefaultMenu, NoShowAllItem) {
  // rows() returns a vector of its own, so the loop does not depend on the temporary menu bar.
  for (const auto& row : rows(default_bar().submenus[0])) EXPECT_NE(row.label, "Show All");
}

// Indexes 0, 4 and 7 are the About, Hide and Quit rows, the ones that carry the running name.
TEST(DefaultMenu, NameWithAmpersandAndNoName) {
  // The stored label has to double the "&", as in "About Tom && Jerry", for display_label to show
  // it once. Undoubled, it would be taken for a mnemonic mark and vanish from the shown name.
  const auto with_ampersand = rows(default_bar("Tom & Jerry").submenus[0]);
  EXPECT_EQ(with_ampersand[0].label, "About Tom & Jerry");
  EXPECT_EQ(with_ampersand[4].label, "Hide Tom & Jerry");
  EXPECT_EQ(with_ampersand[7].label, "Quit Tom & Jerry");

  // No name and a name of nothing but spaces must give the same result: the bare word, without a
  // trailing space.
  for (const auto& name : {std::optional<std::string>{}, std::optional<std::string>{"  "}}) {
    const auto bare = rows(default_bar(name).submenus[0]);
    EXPECT_EQ(bare[0].label, "About");
    EXPECT_EQ(bare[4].label, "Hide");
    EXPECT_EQ(bare[7].label, "Quit");
  }
  // The submenu keeps the product name as its title whatever the running name.
  EXPECT_EQ(default_bar(std::nullopt).submenus[0].title, "TALMIRE");
}

// The name and version are spelled out here, so a change of either in the compiled configuration
// has to be repeated in these expectations.
TEST(AboutData, FromTheCompiledConfiguration) {
  const auto bar = default_bar();
  EXPECT_EQ(
      bar.about,
      (AboutData{.name = "TALMIRE", .version = "0.3.0", .copyright = std::nullopt, .authors = {}}));
  EXPECT_EQ(about_panel_options(bar.about), (AboutPanelOptions{.application_name = "TALMIRE",
                                                               .application_version = "0.3.0",
                                                               .copyright = std::nullopt}));
}

TEST(AboutData, CopyrightAndPublisherWhenSet) {
  // The fourth version part is appended after a hyphen, giving "1.2.3-rc.1"; the empty fifth part
  // adds nothing.
  PackageInfo package{.name = "X",
                      .version = {1, 2, 3, "rc.1", ""},
                      .authors = {},
                      .description = {},
                      .package_name = {}};
  PackagingConfig packaging;
  packaging.copyright = "(c) 2026 X";
  // The package lists no authors, so the single author expected below comes from this publisher.
  packaging.publisher = "X Games";
  const auto about = about_data(package, packaging);
  EXPECT_EQ(about.version, "1.2.3-rc.1");
  EXPECT_EQ(about.copyright, "(c) 2026 X");
  EXPECT_EQ(about.authors, std::vector<std::string>{"X Games"});
  // The panel takes name, version and copyright; no authors.
  EXPECT_EQ(about_panel_options(about), (AboutPanelOptions{.application_name = "X",
                                                           .application_version = "1.2.3-rc.1",
                                                           .copyright = "(c) 2026 X"}));
}

}  // namespace
}  // namespace talmire::shell::menu
