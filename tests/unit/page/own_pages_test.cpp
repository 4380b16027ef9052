// The client's own pages: the one shown when the game server cannot be
// reached, and the one shown when the game's web process ended.

#include "shell/page/own_pages.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

namespace talmire::shell {
namespace {

// The ampersands matter: in the page's markup this address has to appear with `&amp;`, which the
// button test below spells out.
constexpr const char* kStart =
    "https://play.talmire.example/play/?client=desktop&client_version=0.3.0&model_pack=1";

std::size_t count(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  // The search moves on by one character after each hit, so overlapping matches count too: `aa` is
  // found twice in `aaa`.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(StartFailurePage, SaysWhatHappenedAndWhy) {
  const struct {
    LoadFailureKind kind;
    const char* words;
  } cases[] = {
      {LoadFailureKind::refused, "refused the connection"},
      {LoadFailureKind::host_not_found, "name could not be found"},
      {LoadFailureKind::no_network, "no network route"},
      {LoadFailureKind::timed_out, "did not answer in time"},
      {LoadFailureKind::no_answer, "The game server did not answer"},
      {LoadFailureKind::tls, "certificate was not accepted"},
      {LoadFailureKind::not_isolated, "without cross-origin isolation"},
      {LoadFailureKind::other, "The connection failed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    const std::string page = start_failure_page("TALMIRE", kStart, {c.kind, "engine detail"});
    // Of these kinds only not_isolated has a heading of its own, since there the server was
    // reached and the fault lies in the page it sent.
    const std::string heading = c.kind == LoadFailureKind::not_isolated
                                    ? "<h1>The game server did not isolate the page</h1>"
                                    : "<h1>The game server could not be reached</h1>";
    EXPECT_NE(page.find(heading), std::string::npos);
    // The kind is named in the page's markup, as it is in the log.
    EXPECT_NE(page.find("<main data-failure=\"" + std::string(failure_name(c.kind)) + "\">"),
              std::string::npos);
    // The page is searched for the escaped reason, because an apostrophe or ampersand in it
    // appears there as an entity. The plain words are checked on the unescaped reason instead.
    EXPECT_NE(page.find(html_escape(plain_reason(c.kind))), std::string::npos);
    EXPECT_NE(plain_reason(c.kind).find(c.words), std::string_view::npos);
    // The engine's own text is shown only when there are no plain words.
    EXPECT_EQ(page.find("engine detail") != std::string::npos, c.kind == LoadFailureKind::other);
  }
}

// The client's own pages, each with the one button that loads the start
// address when pressed; nothing on them loads or goes anywhere by itself.
struct OwnPage {
  // A plain function pointer, so the lambdas in the table cannot capture anything; the failure
  // kind is fixed in each lambda's body.
  const char* name;
  std::string (*make)(std::string_view app, std::string_view start);
  const char* heading;
  const char* button;  // its id, then its label
  const char* label;
};

// Three rows use the same start failure function with different kinds, so its button is checked
// both with the engine's text on the page, for `other`, and without it.
const OwnPage kOwnPages[] = {
    {"refused",
     [](std::string_view app, std::string_view start) {
       return start_failure_page(app, start, {LoadFailureKind::refused, "x"});
     },
     "<h1>The game server could not be reached</h1>", "retry", "Try again"},
    {"certificate",
     [](std::string_view app, std::string_view start) {
       return start_failure_page(app, start, {LoadFailureKind::tls, "x"});
     },
     "<h1>The game server could not be reached</h1>", "retry", "Try again"},
    {"other failure",
     [](std::string_view app, std::string_view start) {
       return start_failure_page(app, start, {LoadFailureKind::other, "x"});
     },
     "<h1>The game server could not be reached</h1>", "retry", "Try again"},
    {"game stopped",
     [](std::string_view app, std::string_view start) { return game_stopped_page(app, start); },
     "<h1>The game stopped unexpectedly</h1>", "reload", "Reload"},
};

TEST(OwnPages, TheOneButtonLoadsTheStartAddressOnlyWhenPressed) {
  for (const OwnPage& own : kOwnPages) {
    SCOPED_TRACE(own.name);
    const std::string page = own.make("TALMIRE", kStart);
    EXPECT_NE(page.find(own.heading), std::string::npos);
    // The button is matched as one piece of markup, so even a changed attribute order fails the
    // test. The handler reads the address from data-start, which keeps the address out of the
    // script text.
    const std::string button =
        std::string("<button type=\"button\" id=\"") + own.button + "\" autofocus data-start=\"" +
        "https://play.talmire.example/play/"
        "?client=desktop&amp;client_version=0.3.0&amp;model_pack=1" +
        "\" onclick=\"location.assign(this.dataset.start)\">" + own.label + "</button>";
    EXPECT_NE(page.find(button), std::string::npos) << page;
    EXPECT_EQ(count(page, "autofocus"), 1U);
    // `location.reload` is spelled in full because the stopped page's button has the id `reload`,
    // which is allowed.
    for (const char* never :
         {"<script", "refresh", "setTimeout", "setInterval", "location.reload", "src="}) {
      EXPECT_EQ(page.find(never), std::string::npos) << never;
    }
    // Starting at `<body>` leaves the head out of the search. Were `<body>` missing, the left side
    // would be npos and the comparison would fail, since the button holds the address.
    EXPECT_EQ(page.find("http", page.find("<body>")), page.find("https://play.talmire.example"));
    EXPECT_EQ(count(page, "https://"), 1U);  // only in the button
    EXPECT_EQ(count(page, "location"), 1U);  // only in the button's handler
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
  }
}

TEST(OwnPages, EscapeTheNameAndTheStartAddress) {
  for (const OwnPage& own : kOwnPages) {
    SCOPED_TRACE(own.name);
    // Left unescaped, the quote and angle bracket in this address would end the data-start
    // attribute and open a script element.
    const std::string page =
        own.make("<b>App</b>", "https://h/play/?a=\"><script>alert(1)</script>&b='");
    EXPECT_EQ(page.find("<b>App"), std::string::npos);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;App&lt;/b&gt;"), std::string::npos);
    // The whole attribute is compared, which also shows that nothing is escaped twice: a quote
    // becomes `&quot;`, not `&amp;quot;`.
    EXPECT_NE(page.find("data-start=\"https://h/play/?a=&quot;&gt;&lt;script&gt;alert(1)&lt;/"
                        "script&gt;&amp;b=&#39;\""),
              std::string::npos);
  }
}

// The start failure page has no word of reloading at all.
// Every kind has a name of its own.
TEST(StartFailurePage, NamesEveryKindApart) {
  // The list is written by hand, so a new kind is covered only once it is added here.
  const LoadFailureKind kinds[] = {LoadFailureKind::refused,      LoadFailureKind::host_not_found,
                                   LoadFailureKind::no_network,   LoadFailureKind::timed_out,
                                   LoadFailureKind::no_answer,    LoadFailureKind::tls,
                                   LoadFailureKind::not_isolated, LoadFailureKind::other};
  // A set drops repeats, so two kinds sharing a name would leave 7 names for 8 kinds.
  std::set<std::string_view> names;
  for (const auto kind : kinds) names.insert(failure_name(kind));
  EXPECT_EQ(names.size(), std::size(kinds));
  // This name is held to its exact text, while the test asks of the others only that they differ.
  EXPECT_EQ(failure_name(LoadFailureKind::not_isolated), "not_isolated");
}

// The bare lowercase word is searched for, so ids, handlers and visible text are covered alike.
// The page's button has the id `retry` and calls location.assign, which keeps the word out.
TEST(StartFailurePage, SaysNothingOfReloading) {
  for (auto kind : {LoadFailureKind::refused, LoadFailureKind::tls, LoadFailureKind::not_isolated,
                    LoadFailureKind::other}) {
    EXPECT_EQ(start_failure_page("TALMIRE", kStart, {kind, "x"}).find("reload"), std::string::npos);
  }
}

TEST(StartFailurePage, EscapesEveryText) {
  // One string covers all five replaced characters: both angle brackets, both quotes and the
  // ampersand.
  EXPECT_EQ(html_escape(R"(<a href="x">'&'</a>)"),
            "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  EXPECT_EQ(html_escape("plain words"), "plain words");
  // `other` is the kind used because its page shows the engine's text, so the escaping of that
  // text can be seen.
  const std::string page = start_failure_page(
      "TALMIRE", kStart, {LoadFailureKind::other, "<img src=x onerror=alert(2)> & \"quoted\""});
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("\"quoted\""), std::string::npos);
  EXPECT_NE(page.find("&lt;img src=x onerror=alert(2)&gt; &amp; &quot;quoted&quot;"),
            std::string::npos);
}

}  // namespace
}  // namespace talmire::shell
