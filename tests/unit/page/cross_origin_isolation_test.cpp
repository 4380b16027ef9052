// Which frame responses a build for isolated pages lets the engine show.

#include "shell/page/cross_origin_isolation.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace talmire::shell {
namespace {

// An https address, which the main frame needs: the same two policies over plain http or from a
// file are refused below.
constexpr std::string_view kPlay = "https://play.talmire.example/play/?client=desktop";
// Stands for a header that was not sent, as distinct from one sent with an empty value.
constexpr std::optional<std::string_view> kNone = std::nullopt;

// A response is given as address, main frame or not, opener policy and embedder policy. The main
// frame must have both policies, while a subframe is judged by the embedder policy alone, so
// `same-origin` without `require-corp` does not help it.
TEST(CrossOriginIsolation, JudgesEveryFrameByItsResponse) {
  // Documents made by their parent are recognised by address and frame together: `about:blank`
  // without headers passes as made_by_its_parent in a subframe but is refused in the main frame,
  // and `about:version` is refused even in a subframe.
  const struct {
    const char* what;
    FrameResponse response;
    FrameVerdict verdict;
  } cases[] = {
      {"isolated play page", {kPlay, true, "same-origin", "require-corp"}, FrameVerdict::isolated},
      {"with report parameters",
       {kPlay, true, "same-origin; report-to=\"coop\"", "require-corp;report-to=coep"},
       FrameVerdict::isolated},
      {"no headers", {kPlay, true, kNone, kNone}, FrameVerdict::refused},
      {"no opener policy", {kPlay, true, kNone, "require-corp"}, FrameVerdict::refused},
      {"no embedder policy", {kPlay, true, "same-origin", kNone}, FrameVerdict::refused},
      {"popups allowed",
       {kPlay, true, "same-origin-allow-popups", "require-corp"},
       FrameVerdict::refused},
      {"credentialless", {kPlay, true, "same-origin", "credentialless"}, FrameVerdict::refused},
      {"report only", {kPlay, true, "same-origin", "unsafe-none"}, FrameVerdict::refused},
      {"plain http",
       {"http://play.talmire.example/play/", true, "same-origin", "require-corp"},
       FrameVerdict::refused},
      {"file",
       {"file:///tmp/game.html", true, "same-origin", "require-corp"},
       FrameVerdict::refused},
      // A subframe needs the embedder policy; the opener policy is the top's.
      {"isolated subframe",
       {"https://cdn.example/f.html", false, kNone, "require-corp"},
       FrameVerdict::isolated},
      {"subframe without it",
       {"https://cdn.example/f.html", false, "same-origin", kNone},
       FrameVerdict::refused},
      // Documents the embedding one makes take its policies; never in the
      // main frame.
      {"data: subframe",
       {"data:text/html,<p>", false, kNone, kNone},
       FrameVerdict::made_by_its_parent},
      {"blob: subframe",
       {"blob:https://play.talmire.example/5e1b", false, kNone, kNone},
       FrameVerdict::made_by_its_parent},
      {"about:srcdoc", {"about:srcdoc", false, kNone, kNone}, FrameVerdict::made_by_its_parent},
      {"about:blank subframe",
       {"about:blank", false, kNone, kNone},
       FrameVerdict::made_by_its_parent},
      {"data: main frame", {"data:text/html,<p>", true, kNone, kNone}, FrameVerdict::refused},
      {"blob: main frame",
       {"blob:https://play.talmire.example/5e1b", true, kNone, kNone},
       FrameVerdict::refused},
      {"about:blank main frame", {"about:blank", true, kNone, kNone}, FrameVerdict::refused},
      {"other about: page", {"about:version", false, kNone, kNone}, FrameVerdict::refused},
      {"no scheme",
       {"play.talmire.example/play/", false, kNone, "require-corp"},
       FrameVerdict::refused},
      {"empty address", {"", true, "same-origin", "require-corp"}, FrameVerdict::refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(judge_frame_response(c.response), c.verdict);
  }
}

// Never looser than the engine, which takes these forms and refuses the
// others (measured on WebKitGTK 2.50 with a subframe of an isolated page).
TEST(CrossOriginIsolation, ReadsAPolicyAsStrictlyAsTheEngine) {
  // Only parameters may follow the name: a semicolon, optional space, a lowercase key and, if
  // there is an equals sign, a value. Space around the whole header is taken, but not before a
  // semicolon. Inside a quoted value a backslash may escape a quote but not the letter n, and the
  // closing quote is required.
  const struct {
    std::string_view value;
    bool taken;
  } cases[] = {
      {"require-corp", true},
      {" require-corp\t", true},
      {"require-corp; report-to=\"coep\"", true},
      {"require-corp;report-to=coep;x", true},
      {"require-corp;a=\"q\\\"uote\"", true},
      {"Require-Corp", false},
      {"require-corp, require-corp", false},  // the header given twice
      {"require-corp, unsafe-none", false},
      {"\"require-corp\"", false},
      {"require-corp;", false},
      {"require-corp ;a", false},
      {"require-corp;A=1", false},
      {"require-corp;a=", false},
      {"require-corp;a=\"open", false},
      {"require-corp;a=\"bad\\n\"", false},
      {"require-corpx", false},
      {"credentialless", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The raw header value comes first and the wanted name second; the name is matched with its
    // case, so `Require-Corp` fails.
    EXPECT_EQ(policy_is(c.value, "require-corp"), c.taken);
  }
  EXPECT_TRUE(policy_is("same-origin", "same-origin"));
  // The wanted name is a prefix of this value, so a check of only how the value begins would
  // wrongly accept it.
  EXPECT_FALSE(policy_is("same-origin-allow-popups", "same-origin"));
}

}  // namespace
}  // namespace talmire::shell
