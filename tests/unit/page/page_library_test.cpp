// The page-side script library as the shell hands it to the web view.

#include <gtest/gtest.h>

#include <string>

#include "shell/page/page_library.hpp"
#include "shell/platform/gtk/bridge/wire_format.hpp"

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

// The library takes the transport under the name the web-process extension
// gives it.
TEST(PageLibrary, UsesTheExtensionsTransportName) {
  const std::string script = page_library_script("k");
  EXPECT_NE(script.find(std::string("'") + gtk::wire::kTransportName + "'"), std::string::npos);
}

}  // namespace
}  // namespace talmire::shell
