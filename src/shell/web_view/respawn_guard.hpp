#pragma once
// Whether a web page may explain that a view's web process ended. Loading
// any page starts a new web process; when processes die at start (a broken
// driver or sandbox, no memory), explaining each death with a page would
// start one after another without end.

#include <chrono>
#include <optional>

namespace talmire::shell::web_view {

class RespawnGuard {
 public:
  using Clock = std::chrono::steady_clock;
  // A second death within this time of the one before means the process
  // cannot stay up.
  static constexpr Clock::duration kQuickDeath = std::chrono::seconds(5);

  // A page of the view's web process committed.
  void committed() noexcept { committed_ = true; }
  // The player asked for the game again: its process gets a fresh start.
  void restarted() noexcept {
    committed_ = false;
    last_death_.reset();
  }
  // The view's web process died at `now`. True when a web page may explain
  // it: the process had committed a page and did not die within kQuickDeath
  // of the one before. Otherwise only a native explanation may.
  [[nodiscard]] bool page_may_explain(Clock::time_point now) noexcept {
    const bool quick = last_death_ && now - *last_death_ < kQuickDeath;
    const bool before_first_page = !committed_;
    last_death_ = now;
    committed_ = false;
    return !quick && !before_first_page;
  }

 private:
  bool committed_ = false;
  std::optional<Clock::time_point> last_death_;
};

}  // namespace talmire::shell::web_view
