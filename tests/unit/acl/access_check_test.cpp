#include <gtest/gtest.h>

#include "acl/permission_fixture.hpp"
#include "shell/acl/access_table.hpp"
#include "shell/page/own_pages.hpp"

namespace talmire::shell::acl {
namespace {

const std::string kPlay = "https://play.talmire.example/play/";
const std::string kStart = kPlay + "?client=desktop&client_version=0.3.0&model_pack=1";

std::shared_ptr<const AccessTable> program_table() {
  auto table = build_access_table(testing::quit_game_capabilities(), testing::own_permissions());
  EXPECT_TRUE(table.has_value()) << table.error().description;
  return table ? *table : nullptr;
}

TEST(AccessTable, ProgramTableHasExactlyThreeAllowEntries) {
  const auto table = program_table();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->allowed().size(), 3U);
  for (const char* name : {"model_pack_index", "model_pack_read", "plugin:app|exit"}) {
    SCOPED_TRACE(name);
    const auto it = table->allowed().find(name);
    ASSERT_NE(it, table->allowed().end());
    ASSERT_EQ(it->second.size(), 1U);
    const ResolvedEntry& entry = it->second.front();
    const auto* remote = std::get_if<ResolvedEntry::Remote>(&entry.context);
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->rule.source(), kPlay);
    EXPECT_TRUE(entry.windows.empty());
    ASSERT_EQ(entry.webviews.size(), 1U);
    EXPECT_EQ(entry.webviews.front().source(), "main");
    EXPECT_FALSE(entry.scope.has_value());
  }
  EXPECT_TRUE(table->denied().empty());
  EXPECT_TRUE(table->defines_own_permissions());
}

struct CallCase {
  const char* what;
  std::string command;
  std::string webview;
  CallingContext context;
  bool admitted;
};

CallingContext remote(const std::string& address) { return CallingContext::remote(address); }

TEST(AccessTable, AdmitsOnlyTheMainWebViewOnThePlayPage) {
  const auto table = program_table();
  ASSERT_NE(table, nullptr);
  const std::string host = "https://play.talmire.example";
  const CallCase cases[] = {
      {"start page", "model_pack_index", "main", remote(kStart), true},
      {"start page read", "model_pack_read", "main", remote(kStart), true},
      {"start page exit", "plugin:app|exit", "main", remote(kStart), true},
      {"bare play page", "model_pack_read", "main", remote(kPlay), true},
      {"other query", "model_pack_read", "main", remote(kPlay + "?x=1&y"), true},
      {"fragment", "model_pack_read", "main", remote(kPlay + "#section"), true},
      {"query and fragment", "plugin:app|exit", "main", remote(kStart + "#f"), true},
      {"no closing slash", "model_pack_read", "main", remote(host + "/play"), false},
      {"index.html", "model_pack_read", "main", remote(host + "/play/index.html"), false},
      {"deeper path", "model_pack_read", "main", remote(host + "/play/a/"), false},
      {"root path", "model_pack_read", "main", remote(host + "/"), false},
      {"no path", "model_pack_read", "main", remote(host), false},
      {"capital path", "model_pack_read", "main", remote(host + "/PLAY/"), false},
      {"dot segments resolve", "model_pack_read", "main", remote(host + "/x/../play/"), true},
      {"dot segment out", "model_pack_read", "main", remote(host + "/play/../"), false},
      {"pipe after path", "model_pack_read", "main", remote(host + "/play/|"), false},
      {"encoded pipe", "model_pack_read", "main", remote(host + "/play/%7C"), false},
      {"backslash path", "model_pack_read", "main", remote(host + "\\play\\"), true},
      {"backslash ends host", "model_pack_read", "main",
       remote("https://evil.example\\@play.talmire.example/play/"), false},
      {"brackets in query", "model_pack_index", "main", remote(kPlay + "?k[]=1"), true},
      {"stray percent, pipe and braces", "model_pack_index", "main",
       remote(kPlay + "?x=%zz#/map|x{1}"), true},
      {"second hash", "model_pack_index", "main", remote(kPlay + "#a#b"), true},
      {"backslash in query", "model_pack_index", "main", remote(kPlay + "?q=a\\b"), true},
      {"caret and backtick", "plugin:app|exit", "main", remote(kStart + "&a=^`#`^"), true},
      {"capital host", "model_pack_read", "main",
       remote("https://PLAY.Talmire.EXAMPLE/play/?client=desktop"), true},
      {"capital scheme", "model_pack_read", "main", remote("HTTPS://play.talmire.example/play/"),
       true},
      {"explicit 443", "model_pack_read", "main", remote(host + ":443/play/"), true},
      {"other port", "model_pack_read", "main", remote(host + ":8443/play/"), false},
      {"port 80", "model_pack_read", "main", remote(host + ":80/play/"), false},
      {"user info", "model_pack_read", "main",
       remote("https://user:secret@play.talmire.example/play/"), true},
      {"user name only", "plugin:app|exit", "main",
       remote("https://user@play.talmire.example/play/"), true},
      {"http scheme", "model_pack_read", "main", remote("http://play.talmire.example/play/"),
       false},
      {"wss scheme", "model_pack_read", "main", remote("wss://play.talmire.example/play/"), false},
      {"other host", "model_pack_read", "main", remote("https://evil.example/play/"), false},
      {"sub-domain", "model_pack_read", "main", remote("https://a.play.talmire.example/play/"),
       false},
      {"host as suffix", "model_pack_read", "main",
       remote("https://play.talmire.example.evil/play/"), false},
      {"host in user info", "model_pack_read", "main",
       remote("https://play.talmire.example@evil.example/play/"), false},
      {"unparseable", "model_pack_read", "main", remote("https://play.talmire.example:x/play/"),
       false},
      {"empty address", "model_pack_read", "main", remote(""), false},
      {"other web view", "model_pack_read", "second", remote(kStart), false},
      {"capital label", "model_pack_read", "Main", remote(kStart), false},
      {"empty label", "plugin:app|exit", "", remote(kStart), false},
      {"label prefix", "model_pack_index", "main2", remote(kStart), false},
      {"local page index", "model_pack_index", "main", CallingContext::local(), false},
      {"local page read", "model_pack_read", "main", CallingContext::local(), false},
      {"local page exit", "plugin:app|exit", "main", CallingContext::local(), false},
      {"local scheme", "model_pack_read", "main",
       CallingContext::from_address("appshell://localhost/index.html"), false},
      {"start failure page", "model_pack_index", "main",
       CallingContext::from_address(std::string(kOwnPagesAddress)), false},
      {"start failure page exit", "plugin:app|exit", "main",
       CallingContext::from_address(std::string(kOwnPagesAddress)), false},
      {"upper-case command", "MODEL_PACK_READ", "main", remote(kStart), false},
      {"mixed-case command", "Model_pack_read", "main", remote(kStart), false},
      {"bare exit", "exit", "main", remote(kStart), false},
      {"app group other", "plugin:app|version", "main", remote(kStart), false},
      {"event listen", "plugin:event|listen", "main", remote(kStart), false},
      {"window close", "plugin:window|close", "main", remote(kStart), false},
      {"webview create", "plugin:webview|create", "main", remote(kStart), false},
      {"unknown", "fetch_secrets", "main", remote(kStart), false},
      {"empty name", "", "main", remote(kStart), false},
      {"exit with spaces", "plugin:app|exit ", "main", remote(kStart), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = table->check(c.command, "main", c.webview, c.context);
    EXPECT_EQ(result.has_value(), c.admitted);
    if (result) {
      ASSERT_EQ(result->size(), 1U);
      EXPECT_EQ(result->front(), &table->allowed().find(c.command)->second.front());
    }
  }
}

// The game's page is the one the table gives rights to: the play page in
// the main web view, nothing else (it alone may play sound at once).
TEST(AccessTable, AdmitsAnyOnlyOnThePlayPageOfTheMainView) {
  const auto table = program_table();
  ASSERT_NE(table, nullptr);
  const struct {
    const char* what;
    std::string webview;
    CallingContext context;
    bool admitted;
  } cases[] = {
      {"start page", "main", remote(kStart), true},
      {"play page with a fragment", "main", remote(kPlay + "#f"), true},
      {"other path", "main", remote("https://play.talmire.example/other/"), false},
      {"other host", "main", remote("https://evil.example/play/"), false},
      {"other web view", "second", remote(kStart), false},
      {"own page", "main", CallingContext::from_address(std::string(kOwnPagesAddress)), false},
      {"local page", "main", CallingContext::local(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(table->admits_any("main", c.webview, c.context), c.admitted);
  }
}

TEST(AccessTable, ContextSelection) {
  EXPECT_TRUE(std::holds_alternative<CallingContext::Local>(
      CallingContext::from_address("appshell://localhost/index.html").where));
  EXPECT_TRUE(std::holds_alternative<CallingContext::Local>(
      CallingContext::from_address("AppShell://localhost/").where));
  for (const char* remote : {kStart.c_str(), "https://localhost/", "about:blank", ""}) {
    SCOPED_TRACE(remote);
    EXPECT_TRUE(
        std::holds_alternative<CallingContext::Remote>(CallingContext::from_address(remote).where));
  }
}

TEST(AccessTable, RefusalReasons) {
  const auto table = program_table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->check("nope", "main", "main", remote(kStart)).error(), Refusal::not_in_table);
  EXPECT_EQ(table->check("model_pack_read", "main", "other", remote(kStart)).error(),
            Refusal::no_entry_matches);
}

}  // namespace
}  // namespace talmire::shell::acl
