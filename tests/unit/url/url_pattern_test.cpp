/*
 * Tests how a URL pattern text is split, compiled and matched. The split cases stop at
 * parse_constructor_string, so they show which of the eight components are absent before any
 * default is filled in. The middle tests compile a whole pattern, check the completed components
 * or the refusal, and run the rule against addresses. The last test compiles single component
 * patterns, which pins down the wildcard rules with no address parsing around them.
 */
#include "shell/url/url_pattern.hpp"

#include <gtest/gtest.h>

#include "shell/url/constructor_string.hpp"

namespace talmire::shell::url {
namespace {

using Parts = std::array<const char*, kComponentCount>;  // nullptr: absent

struct SplitCase {
  const char* text;
  Parts parts;  // protocol, username, password, hostname, port, pathname, search, hash
};

TEST(ConstructorString, SplitsIntoComponents) {
  const SplitCase cases[] = {
      {"https://play.example/play/",
       {"https", nullptr, nullptr, "play.example", "", "/play/", nullptr, nullptr}},
      {"https://play.example:8443/play/?a=1#top",
       {"https", nullptr, nullptr, "play.example", "8443", "/play/", "a=1", "top"}},
      // ":pw" reads as a group name; an escaped colon separates the password.
      {"https://user:pw@play.example/",
       {"https", "user:pw", nullptr, "play.example", "", "/", nullptr, nullptr}},
      {"https://user\\:pw@play.example/",
       {"https", "user", "pw", "play.example", "", "/", nullptr, nullptr}},
      {"https://play.example",
       {"https", nullptr, nullptr, "play.example", "", nullptr, nullptr, nullptr}},
      {"https://play.example?x",
       {"https", nullptr, nullptr, "play.example", "", "/", "x", nullptr}},
      {"https://play.example#h", {"https", nullptr, nullptr, "play.example", "", "/", "", "h"}},
      {"https://[::1]:8443/p",
       {"https", nullptr, nullptr, "[::1]", "8443", "/p", nullptr, nullptr}},
      {"https://*.example/*", {"https", nullptr, nullptr, "*.example", "", "/*", nullptr, nullptr}},
      {"/play/", {nullptr, nullptr, nullptr, nullptr, nullptr, "/play/", nullptr, nullptr}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto init = parse_constructor_string(c.text);
    // A failed ASSERT leaves the whole test, so init is not dereferenced below when it is empty;
    // the remaining cases are then not run.
    ASSERT_TRUE(init.has_value());
    for (std::size_t i = 0; i < kComponentCount; ++i) {
      SCOPED_TRACE(i);
      if (c.parts[i] == nullptr) {
        // The streamed value is evaluated only when the expectation fails, that is when the
        // component is present, so the dereference does not meet an empty optional.
        EXPECT_FALSE(init->parts[i].has_value()) << *init->parts[i];
      } else {
        ASSERT_TRUE(init->parts[i].has_value());
        EXPECT_EQ(*init->parts[i], c.parts[i]);
      }
    }
  }
}

TEST(UrlPattern, CompletesTheRule) {
  // The upper-case letters and the default https port are there to be normalised: the host comes
  // out in lower case and ":443" as an empty port. The components left out of the text become "*".
  const auto rule = UrlPattern::compile("https://Play.Example:443/play/");
  ASSERT_TRUE(rule.has_value()) << rule.error().description;
  EXPECT_EQ(rule->component(Component::protocol).source(), "https");
  EXPECT_EQ(rule->component(Component::username).source(), "*");
  EXPECT_EQ(rule->component(Component::password).source(), "*");
  EXPECT_EQ(rule->component(Component::hostname).source(), "play.example");
  EXPECT_EQ(rule->component(Component::port).source(), "");
  EXPECT_EQ(rule->component(Component::pathname).source(), "/play/");
  EXPECT_EQ(rule->component(Component::search).source(), "*");
  EXPECT_EQ(rule->component(Component::hash).source(), "*");

  // With or without the final slash, a bare site pattern gets pathname "*" and so covers every
  // path, whereas "/play/" above stays literal.
  for (const char* root : {"https://play.example", "https://play.example/"}) {
    const auto any_path = UrlPattern::compile(root);
    ASSERT_TRUE(any_path.has_value());
    EXPECT_EQ(any_path->component(Component::pathname).source(), "*");
  }
}

TEST(UrlPattern, RejectsOtherPatternSyntax) {
  for (const char* text :
       {"https://play.example/:page/", "https://play.example/play/(.*)",
        "https://play.example/{play}/", "https://play.example/play/*?", "https://play.example/p+",
        "https://play.example/play\\", "https://play.example/play/(",
        "https://user:pw@play.example/", "play.example/play/", "/play/"}) {
    SCOPED_TRACE(text);
    const auto rule = UrlPattern::compile(text);
    ASSERT_FALSE(rule.has_value());
    EXPECT_FALSE(rule.error().description.empty());
  }
}

struct MatchCase {
  const char* address;
  bool matches;
};

// User, password, search and hash are "*" here, so they may hold anything, while protocol, host,
// port and path must match from end to end: "/play/index.html" fails although it begins with
// "/play/". Host case is ignored but path case is not. An address that is not a URL gives false
// rather than an error.
TEST(UrlPattern, MatchesWholeComponentsCaseSensitively) {
  const auto rule = UrlPattern::compile("https://play.example/play/");
  ASSERT_TRUE(rule.has_value());
  const MatchCase cases[] = {
      {"https://play.example/play/", true},
      {"https://play.example/play/?client=desktop&client_version=0.3.0&model_pack=1", true},
      {"https://play.example/play/?other#frag", true},
      {"https://play.example/play/#frag", true},
      {"https://PLAY.EXAMPLE/play/", true},
      {"https://play.example:443/play/", true},
      {"https://u:p@play.example/play/", true},
      {"https://play.example/play", false},
      {"https://play.example/play/index.html", false},
      {"https://play.example/play/x/", false},
      {"https://play.example/", false},
      {"https://play.example/PLAY/", false},
      {"https://play.example:8443/play/", false},
      {"http://play.example/play/", false},
      {"https://other.example/play/", false},
      {"https://play.example.evil/play/", false},
      {"https://evil.example/play/?https://play.example/play/", false},
      {"not an address", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(rule->matches(std::string_view(c.address)), c.matches);
  }
}

TEST(UrlPattern, HostWithPortMatchesOnlyThatPort) {
  const auto rule = UrlPattern::compile("https://localhost:48443/play/");
  ASSERT_TRUE(rule.has_value());
  const MatchCase cases[] = {
      {"https://localhost:48443/play/?client=desktop", true},
      {"https://LOCALHOST:48443/play/", true},
      {"https://localhost/play/", false},
      {"https://localhost:443/play/", false},
      {"https://localhost:48444/play/", false},
      {"https://127.0.0.1:48443/play/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(rule->matches(std::string_view(c.address)), c.matches);
  }
  // Colons inside the brackets belong to the host; only the one after "]" starts the port.
  const auto ipv6 = UrlPattern::compile("https://[::1]:8443/play/");
  ASSERT_TRUE(ipv6.has_value()) << ipv6.error().description;
  EXPECT_TRUE(ipv6->matches(std::string_view("https://[::1]:8443/play/")));
  EXPECT_FALSE(ipv6->matches(std::string_view("https://[::2]:8443/play/")));
}

TEST(ComponentPattern, Wildcards) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // A star takes any run of characters, slashes and the empty run included. The literal pieces
  // must appear in order and without overlap: "a*b*c" refuses "acb", and "a*a" refuses "a" because
  // one letter cannot serve both ends. An escaped star matches only a star.
  const Case cases[] = {
      {"*", "", true},
      {"*", "anything", true},
      {"/play/*", "/play/", true},
      {"/play/*", "/play/a/b", true},
      {"/play/*", "/play", false},
      {"*.example", "a.example", true},
      {"*.example", "example", false},
      {"a*b*c", "abc", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "acb", false},
      {"a*a", "a", false},
      {"", "", true},
      {"", "x", false},
      {"\\*", "*", true},
      {"\\*", "x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    const auto pattern = ComponentPattern::compile(c.pattern, "pathname");
    ASSERT_TRUE(pattern.has_value());
    EXPECT_EQ(pattern->matches(c.text), c.matches);
  }
}

}  // namespace
}  // namespace talmire::shell::url
