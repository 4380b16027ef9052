#pragma once
// Threads joined on leaving scope, on every path: what a vector of
// std::jthread gives, for standard libraries without std::jthread
// (libc++ 16 among them).

#include <thread>
#include <utility>
#include <vector>

namespace talmire::shell {

class JoinedThreads {
 public:
  JoinedThreads() = default;
  JoinedThreads(const JoinedThreads&) = delete;
  JoinedThreads& operator=(const JoinedThreads&) = delete;
  JoinedThreads(JoinedThreads&&) = delete;
  JoinedThreads& operator=(JoinedThreads&&) = delete;
  ~JoinedThreads() { join(); }

  // Starts a thread running `work()`. When starting fails (std::system_error),
  // the threads already running are still joined by the destructor.
  template <class F>
  void start(F&& work) {
    threads_.emplace_back(std::forward<F>(work));
  }

  // Waits for every thread started so far.
  void join() noexcept {
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
    threads_.clear();
  }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace talmire::shell
