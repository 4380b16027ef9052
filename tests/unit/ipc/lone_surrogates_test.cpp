#include "shell/ipc/lone_surrogates.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace talmire::shell::ipc {
namespace {

TEST(LoneSurrogates, OnlyLoneSurrogateEscapesBecomeReplacementCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {R"({"digest":"\ud800"})", R"({"digest":"\ufffd"})"},
      {R"(["\uDBFFx","\udc00"])", R"(["\ufffdx","\ufffd"])"},
      {R"("\ud800\ud800\udc00")", R"("\ufffd\ud800\udc00")"},  // a lone high, then a pair
      {R"("\udc00\ud800")", R"("\ufffd\ufffd")"},              // reversed: both alone
      {R"("\ud83d\ude00 pair")", R"("\ud83d\ude00 pair")"},
      {R"("\\ud800 is text")", R"("\\ud800 is text")"},  // an escaped backslash, then letters
      {R"("\u0041\n\ud7ff\ue000")", R"("\u0041\n\ud7ff\ue000")"},
      {R"("\ud80")", R"("\ud80")"},  // too short: the reader reports it
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    std::string text = c.in;
    mend_lone_surrogates(text);
    EXPECT_EQ(text, c.out);
  }
}

TEST(LoneSurrogates, MendedTextParsesWithReplacementCharacters) {
  std::string text = R"({"digest":"a\ud800b"})";
  mend_lone_surrogates(text);
  // U+FFFD is EF BF BD in UTF-8. The literal is split because a following b would be read as one
  // more digit of \xbd.
  EXPECT_EQ(nlohmann::json::parse(text).at("digest"),
            "a\xef\xbf\xbd"
            "b");
}

}  // namespace
}  // namespace talmire::shell::ipc
