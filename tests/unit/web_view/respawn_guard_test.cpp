// When a web page may explain a web process's death: only after the process
// committed a page, and not when it died again within kQuickDeath of the
// death before; a restart by the player forgets both.

#include "shell/web_view/respawn_guard.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace talmire::shell::web_view {
namespace {

using std::chrono::milliseconds;

enum class Step { commit, restart, death };

// The defaults let a commit or restart be written as just its step; a death gives all three
// values.
struct Event {
  Step step;
  milliseconds at{};      // from the start; only deaths read it
  bool page_may = false;  // what a death answers
};

struct Case {
  const char* what;
  std::vector<Event> events;
};

TEST(RespawnGuard, APageExplainsOnlyADeathAfterACommitAndNotSoonAfterTheLast) {
  // Taken from the guard's own constant, so the cases follow it when it changes. The cast drops
  // any part below a millisecond, so the boundary cases need a constant of whole milliseconds.
  const auto quick = std::chrono::duration_cast<milliseconds>(RespawnGuard::kQuickDeath);
  const milliseconds just_under = quick - milliseconds(1);
  // Times count from the start of the case, not from the event before. In the case of three quick
  // deaths, the third comes at just_under * 2, only just_under after the second, so it is still
  // refused; measured from the first, explained death it would be late enough to pass.
  const Case cases[] = {
      {"a death after a commit", {{Step::commit}, {Step::death, milliseconds(100), true}}},
      {"a death before any commit", {{Step::death, milliseconds(100), false}}},
      {"a second death without a commit in between",
       {{Step::commit}, {Step::death, milliseconds(0), true}, {Step::death, quick * 2, false}}},
      {"a second death just inside the quick time, after a commit",
       {{Step::commit},
        {Step::death, milliseconds(0), true},
        {Step::commit},
        {Step::death, just_under, false}}},
      {"a second death at the quick time, after a commit",
       {{Step::commit},
        {Step::death, milliseconds(0), true},
        {Step::commit},
        {Step::death, quick, true}}},
      {"quick deaths measure from the last death, explained or not",
       {{Step::commit},
        {Step::death, milliseconds(0), true},
        {Step::commit},
        {Step::death, just_under, false},
        {Step::commit},
        {Step::death, just_under * 2, false},
        {Step::commit},
        {Step::death, just_under * 2 + quick, true}}},
      {"a restart forgets the last death",
       {{Step::commit},
        {Step::death, milliseconds(0), true},
        {Step::restart},
        {Step::commit},
        {Step::death, milliseconds(10), true}}},
      {"a restart forgets the commit",
       {{Step::commit}, {Step::restart}, {Step::death, milliseconds(10), false}}},
  };
  // An hour past the clock's epoch, so a death at 0 ms is not at a default time point.
  const auto start = RespawnGuard::Clock::time_point{} + std::chrono::hours(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh guard for each case, as commits and deaths carry over from event to event.
    RespawnGuard guard;
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      const Event& event = c.events[i];
      SCOPED_TRACE(i);
      switch (event.step) {
        case Step::commit:
          guard.committed();
          break;
        case Step::restart:
          guard.restarted();
          break;
        case Step::death:
          // The call also records the death and uses up the commit, so it must run exactly once
          // per death.
          EXPECT_EQ(guard.page_may_explain(start + event.at), event.page_may);
          break;
      }
    }
  }
}

}  // namespace
}  // namespace talmire::shell::web_view
