/*
 * Compiles wildcard patterns and compares their answers with a table, then checks that malformed
 * patterns fail to compile.
 */
#include "shell/acl/label_pattern.hpp"

#include <gtest/gtest.h>

namespace talmire::shell::acl {
namespace {

struct Case {
  const char* pattern;
  const char* label;
  bool matches;
};

TEST(LabelPattern, MatchesTheWholeLabelCaseSensitively) {
  // A match must use up the whole label: "a*bc" finds "abc" in "abcbd" but fails on the remaining
  // "bd". A "]" placed first in a set is a member, so "[]]" matches "]", and a backslash makes "*"
  // literal.
  const Case cases[] = {
      {"main", "main", true},     {"main", "Main", false},    {"main", "main2", false},
      {"main", "xmain", false},   {"main", "", false},        {"*", "", true},
      {"*", "anything", true},    {"main*", "main-2", true},  {"*-view", "a-view", true},
      {"m?in", "main", true},     {"m?in", "min", false},     {"[mn]ain", "nain", true},
      {"[!m]ain", "main", false}, {"[!m]ain", "rain", true},  {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},    {"[]]", "]", true},         {"\\*", "*", true},
      {"\\*", "a", false},        {"a*b*c", "a-b-b-c", true}, {"a*bc", "abcbd", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.label);
    const auto pattern = LabelPattern::compile(c.pattern);
    ASSERT_TRUE(pattern.has_value()) << pattern.error().description;
    EXPECT_EQ(pattern->matches(c.label), c.matches);
  }
}

TEST(LabelPattern, RejectsMalformedPatterns) {
  for (const char* text : {"[abc", "main\\", "[z-a]"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(LabelPattern::compile(text).has_value());
  }
}

}  // namespace
}  // namespace talmire::shell::acl
