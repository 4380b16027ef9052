#pragma once
// A task that counts whether it ran or was dropped unrun: for queues that
// must either run a task or let it go, never both and never neither.

#include <atomic>

namespace talmire::test_support {

struct CountedTask {
  std::atomic<int>* ran;
  std::atomic<int>* dropped;
  bool done = false;
  CountedTask(std::atomic<int>* r, std::atomic<int>* d) : ran(r), dropped(d) {}
  CountedTask(CountedTask&& other) noexcept
      : ran(other.ran), dropped(other.dropped), done(other.done) {
    other.done = true;
  }
  CountedTask(const CountedTask&) = delete;
  CountedTask& operator=(const CountedTask&) = delete;
  CountedTask& operator=(CountedTask&&) = delete;
  // A copy destroyed without running counts as dropped.
  ~CountedTask() {
    if (!done) ++*dropped;
  }
  void operator()() {
    done = true;
    ++*ran;
  }
};

}  // namespace talmire::test_support
