// The pace of default-browser launches: a page that asks for many windows
// in one click, or clicks fast, launches at most one a second, and none
// without a user gesture.

#include "shell/web_view/launch_pace.hpp"

#include <gtest/gtest.h>

namespace talmire::shell::web_view {
namespace {

using std::chrono::milliseconds;

TEST(LaunchPace, FiftyRequestsOfOneClickLaunchOnceAndOneASecondAtMost) {
  LaunchPace pace;
  const auto click = LaunchPace::Clock::time_point{} + std::chrono::hours(1);
  int launched = 0;
  for (int i = 0; i < 50; ++i) launched += pace.allow(true, click) ? 1 : 0;
  EXPECT_EQ(launched, 1);
  EXPECT_FALSE(pace.allow(true, click + milliseconds(500)));    // a second click, too soon
  EXPECT_TRUE(pace.allow(true, click + milliseconds(1000)));    // a second later
  EXPECT_FALSE(pace.allow(false, click + milliseconds(5000)));  // no gesture: never
  EXPECT_TRUE(pace.allow(true, click + milliseconds(5000)));
}

}  // namespace
}  // namespace talmire::shell::web_view
