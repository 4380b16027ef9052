/*
 * Checks the one-line warnings printed to stderr: their exact text, the helper that picks one
 * event's details back out of captured output, and the table of event words. The last test reaches
 * further: it reads the Python files of the end-to-end tests and the bench under
 * TALMIRE_SOURCE_DIR, so it needs the source tree at run time.
 */
#include "shell/core/warning.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "warnings.hpp"

namespace talmire::shell {
namespace {

// Takes a plain function pointer, so only lambdas without captures fit. Captures do not nest:
// write must not start one of its own.
std::string captured(void (*write)()) {
  ::testing::internal::CaptureStderr();
  write();
  return ::testing::internal::GetCapturedStderr();
}

TEST(Warning, IsOneLineOfTheEventWordAndItsDetail) {
  EXPECT_EQ(captured([] { warn(Warning::server_silent, "no answer"); }),
            "talmire: server_silent no answer\n");
  EXPECT_EQ(captured([] { warn(Warning::screen_keeping_unavailable); }),
            "talmire: screen_keeping_unavailable\n");
  // The number is joined to the texts around it with no space added: "", 4000 and " calls" give
  // "4000 calls", so the caller supplies the gap.
  EXPECT_EQ(captured([] { warn(Warning::wrong_key_calls_dropped, "", 4000, " calls"); }),
            "talmire: wrong_key_calls_dropped 4000 calls\n");
  EXPECT_EQ(captured([] { warn(Warning::server_silent, "in ", -30, ""); }),
            "talmire: server_silent in -30\n");
}

TEST(Warning, TheTestsHelperReadsEachEventsDetails) {
  // A detail ends at its line break, so "other" is not part of the first one. An event without
  // detail gives an empty string, and loop_task_failed_twice shows that a longer word with the
  // same start does not match.
  const std::string text =
      "talmire: loop_task_failed no\nother\ntalmire: loop_task_failed\n"
      "talmire: loop_task_failed_twice x\ntalmire: worker_task_failed no\n";
  EXPECT_EQ(test_support::warned(text, Warning::loop_task_failed),
            (std::vector<std::string>{"no", ""}));
}

TEST(Warning, EveryEventHasItsOwnWord) {
  std::set<std::string_view> words;
  for (const auto& [event, word] : kWarningEvents) {
    EXPECT_TRUE(std::regex_match(std::string(word), std::regex("[a-z][a-z0-9_]*"))) << word;
    EXPECT_TRUE(words.insert(word).second) << word;
    EXPECT_EQ(warning_word(event), word);
  }
}

// The end-to-end tests and the bench name events as the first argument of
// harness.warned, a string literal; every one must be an event the client
// can print, or an assertNotIn on it would pass whatever the client says.
TEST(Warning, EveryEventATestNamesIsOneTheClientCanPrint) {
  std::set<std::string> known;
  for (const auto& row : kWarningEvents) known.emplace(row.word);

  const std::filesystem::path source(TALMIRE_SOURCE_DIR);
  const std::regex call(R"(\bwarned\()");
  // The leading whitespace may include a line break, so an argument wrapped onto the next line is
  // still read.
  const std::regex named(R"re(^\s*"([^"]*)")re");
  std::size_t names = 0;
  for (const auto* folder : {"tests/e2e", "bench/e2e"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source / folder)) {
      if (entry.path().extension() != ".py") continue;
      std::ifstream in(entry.path());
      const std::string text{std::istreambuf_iterator<char>(in), {}};
      ASSERT_FALSE(in.bad()) << entry.path();
      for (auto it = std::sregex_iterator(text.begin(), text.end(), call);
           it != std::sregex_iterator(); ++it) {
        const auto at = static_cast<std::size_t>(it->position());
        // Below offset 4 the comparison starts at 0, as at - 4 would wrap around to a huge
        // unsigned offset and make compare throw.
        if (text.compare(at >= 4 ? at - 4 : 0, 4, "def ") == 0) continue;  // the harness's own
        // The literal has to close within these 80 characters; near the end of the text substr
        // returns what is left.
        const std::string rest = text.substr(at + it->length(), 80);
        std::smatch word;
        ASSERT_TRUE(std::regex_search(rest, word, named))
            << entry.path() << ": name the event as a string literal: warned(" << rest;
        EXPECT_TRUE(known.contains(word[1].str())) << entry.path() << ": no event " << word[1];
        ++names;
      }
    }
  }
  EXPECT_GT(names, 0U) << "no test names an event: is the scan still looking in the right place?";
}

}  // namespace
}  // namespace talmire::shell
