#include "shell/platform/gtk/bridge/web_extension/js_string.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "shell/platform/gtk/glib/glib_ptr.hpp"
#include "support/object_leaks.hpp"

namespace talmire::shell::gtk::extension {
namespace {

struct Case {
  const char* name;
  const char* script;  // evaluates to the value
  std::optional<std::string> utf8;
};

// Names the case in test listings and failures instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class JsString : public test_support::GObjectTest, public ::testing::WithParamInterface<Case> {};

TEST_P(JsString, ComesOutWhole) {
  const GObjectPtr<JSCContext> context(test_support::watched(jsc_context_new()));
  const GObjectPtr<JSCValue> value(
      test_support::watched(jsc_context_evaluate(context.get(), GetParam().script, -1)));
  EXPECT_EQ(js_string_utf8(value.get()), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsString,
    ::testing::Values(Case{"plain", "'model_pack_read'", "model_pack_read"},
                      Case{"nul", "'plugin:app|exit\\u0000x'",
                           std::string("plugin:app|exit\0x", 17)},
                      Case{"lone_high", "'exit\\ud800x'", "exit\xEF\xBF\xBDx"},
                      Case{"lone_high_at_end", "'exit\\ud800'", "exit\xEF\xBF\xBD"},
                      Case{"lone_low", "'\\udc00'", "\xEF\xBF\xBD"},
                      Case{"reversed_pair", "'\\udc00\\ud800'", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      Case{"pair", "'\\ud83d\\ude00'", "\xF0\x9F\x98\x80"},
                      Case{"escapes", "'q\"\\\\/\\n\\t\\u0001'", "q\"\\/\n\t\x01"},
                      Case{"non_ascii", "'\\u00e9\\u4e2d'", "\xC3\xA9\xE4\xB8\xAD"},
                      Case{"empty", "''", ""}, Case{"not_a_string", "42", std::nullopt}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(DecodeJsonString, RefusesWhatIsNotAStringLiteral) {
  for (const char* text : {"", "\"", "x", "\"\\\"", "\"\\u12\"", "\"\\q\""}) {
    EXPECT_FALSE(decode_json_string(text)) << text;
  }
}

}  // namespace
}  // namespace talmire::shell::gtk::extension
