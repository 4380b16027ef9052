/*
 * Checks how menu labels are stored and shown: "&" marks the next character as a mnemonic and "&&"
 * stands for a single "&". Labels built from an application name are followed from the raw name to
 * the stored form and back to what is shown.
 */
#include <gtest/gtest.h>

#include "shell/menu/labels.hpp"

namespace talmire::shell::menu {
namespace {

TEST(MenuLabels, DisplayRule) {
  struct Case {
    const char* stored;
    const char* shown;
    // Positions in the shown text, not in the stored one.
    std::vector<std::size_t> mnemonics;
  };
  // Pairs are taken from the left. "&&a&b" gives "&", then "a", then a marked "b" at shown
  // position 2. In "&&&" the first two make one "&" and the last, with nothing after it, is
  // dropped.
  const Case cases[] = {
      {"C&lose Window", "Close Window", {1}},
      {"&Copy", "Copy", {0}},
      {"Cu&t", "Cut", {2}},
      {"Select &All", "Select All", {7}},
      {"Undo", "Undo", {}},
      {"Tom && Jerry", "Tom & Jerry", {}},
      {"&&&", "&", {}},
      {"&&&&", "&&", {}},
      {"&&a&b", "&ab", {2}},
      {"&a&b", "ab", {0, 1}},
      {"Caf&\xC3\xA9", "Caf\xC3\xA9", {3}},
      {"trailing&", "trailing", {}},
      {"", "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_label(c.stored), c.shown) << c.stored;
    EXPECT_EQ(split_label(c.stored), (LabelParts{c.shown, c.mnemonics})) << c.stored;
  }
}

// {name}: trimmed, every "&" doubled so that it shows once; the bare word
// when there is no name.
TEST(MenuLabels, ItemsThatCarryTheApplicationName) {
  struct Case {
    std::optional<std::string> name;
    const char* stored;
    const char* shown;
  };
  const Case cases[] = {
      {"TALMIRE", "About TALMIRE", "About TALMIRE"},
      {"  TALMIRE \t\n", "About TALMIRE", "About TALMIRE"},
      {"Tom & Jerry", "About Tom && Jerry", "About Tom & Jerry"},
      {"&Co", "About &&Co", "About &Co"},
      {"A&&B", "About A&&&&B", "About A&&B"},
      {"\xC2\xA0TALMIRE\xE3\x80\x80", "About TALMIRE", "About TALMIRE"},  // no-break, ideographic
      {"Caf\xC3\xA9", "About Caf\xC3\xA9", "About Caf\xC3\xA9"},
      {"", "About", "About"},
      {" \t ", "About", "About"},
      {std::nullopt, "About", "About"},
  };
  for (const auto& c : cases) {
    const auto stored = named_label("About", c.name);
    EXPECT_EQ(stored, c.stored) << c.name.value_or("<none>");
    EXPECT_EQ(display_label(stored), c.shown) << c.name.value_or("<none>");
  }
}

TEST(MenuLabels, TrimKeepsInnerSpace) {
  EXPECT_EQ(trim_white_space("  a  b  "), "a  b");
  // This space takes three bytes in UTF-8, so trimming has to recognise whole characters.
  EXPECT_EQ(trim_white_space("\xE2\x80\x83x"), "x");  // em space
  EXPECT_EQ(trim_white_space(""), "");
}

}  // namespace
}  // namespace talmire::shell::menu
