#pragma once
// Waiting on other threads in tests: always bounded, so that a fault fails
// the test instead of hanging it.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace talmire::test_support {

inline constexpr std::chrono::seconds kThreadWait{60};

// A gate the test opens once; wait() holds until then, at most kThreadWait.
class Gate {
 public:
  void open() {
    {
      const std::scoped_lock lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  // False when it was not opened in time.
  bool wait() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kThreadWait, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Yields until `done()` holds; false when it did not within kThreadWait.
template <class Done>
bool spin_until(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kThreadWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace talmire::test_support
