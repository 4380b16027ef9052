// The page library as the shell hands it to the web view.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "shell/acl/builtin_groups.hpp"
#include "shell/ipc/builtin_commands.hpp"
#include "shell/ipc/call_dispatcher.hpp"
#include "shell/page/page_library.hpp"
#include "shell/page/transport_name.hpp"

namespace talmire::shell {
namespace {

TEST(PageLibrary, KeyGoesInAsOneJsonStringLiteral) {
  const std::string script = page_library_script("0123abcd");
  EXPECT_EQ(script.find("__TALMIRE_INVOKE_KEY__"), std::string::npos);
  EXPECT_NE(script.find("const KEY = \"0123abcd\";"), std::string::npos);
}

TEST(PageLibrary, KeyTextCannotLeaveItsLiteral) {
  const struct {
    const char* key;
    const char* literal;
  } cases[] = {
      {"a\"b", R"("a\"b")"},
      {"a\\b", R"("a\\b")"},
      {"a\nb", R"("a\nb")"},
  };
  for (const auto& c : cases) {
    const std::string script = page_library_script(c.key);
    EXPECT_NE(script.find(std::string("const KEY = ") + c.literal + ";"), std::string::npos)
        << c.key;
  }
}

// The library takes the transport under the one name the web-process
// extension also reads (through the wire), written in as a JSON string.
TEST(PageLibrary, UsesTheExtensionsTransportName) {
  const std::string script = page_library_script("k");
  EXPECT_EQ(script.find("__TALMIRE_TRANSPORT_NAME__"), std::string::npos);
  EXPECT_NE(script.find(std::string("const TRANSPORT = \"") + kTransportName + "\";"),
            std::string::npos);
}

// The wrappers come from the one list of built-in groups, and every command
// they name is one the shell answers: no wrapper leads to "not found".
TEST(PageLibrary, WrappersAreTheCommandsTheShellAnswers) {
  const auto table = page_command_table();
  EXPECT_EQ(table, nlohmann::json::parse(R"({"app": {"exit": ["exit", ["code"], {"code": 0}]}})"));
  EXPECT_NE(page_library_script("k").find("const groups = " + table.dump() + ";"),
            std::string::npos);

  struct NoExit final : ipc::ExitRequester {
    void request_exit(int /*code*/) override {}
  } exit;
  for (const auto& [group, wrappers] : table.items()) {
    for (const auto& [method, wrapper] : wrappers.items()) {
      const auto command = wrapper[0].get<std::string>();
      const auto* listed = acl::find_builtin_group(group);
      ASSERT_NE(listed, nullptr) << group;
      EXPECT_NE(std::ranges::find(listed->commands, command), listed->commands.end()) << command;
      Responder responder([](Reply /*reply*/) {});
      EXPECT_TRUE(ipc::run_builtin_command(group, command, Payload{wrapper[2]}, responder, exit))
          << group << "|" << command;
    }
  }
}

}  // namespace
}  // namespace talmire::shell
