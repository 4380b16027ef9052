#pragma once
// How often a page may have the default browser launched: at most once per
// user gesture, and once a second, however many windows it asks for.

#include <chrono>
#include <optional>

namespace talmire::shell::web_view {

class LaunchPace {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kGap = std::chrono::seconds(1);

  // Whether a request made now may launch; counts it when it may. A request
  // that no user gesture made never does.
  [[nodiscard]] bool allow(bool user_gesture, Clock::time_point now) noexcept {
    if (!user_gesture) return false;
    if (last_ && now - *last_ < kGap) return false;
    last_ = now;
    return true;
  }

 private:
  std::optional<Clock::time_point> last_;
};

}  // namespace talmire::shell::web_view
