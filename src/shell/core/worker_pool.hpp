#pragma once
// A small fixed set of worker threads with a bounded queue: where the
// shell runs the program's own commands, so that a long call (unpacking a
// file) does not hold up the main loop and several run at once.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "shell/core/joined_threads.hpp"
#include "shell/core/unique_function.hpp"

namespace talmire::shell {

class WorkerPool {
 public:
  // One thread per core, at most `max_threads` and at least one.
  static std::size_t default_threads(std::size_t max_threads = 4) noexcept;

  // Starts `threads` workers (none when 0: every submit() is refused),
  // each named `name` (a literal: it must outlive the pool). A thread that
  // cannot be started leaves the pool with fewer.
  WorkerPool(std::size_t threads, std::size_t queue_limit, const char* name = "talmire-worker");
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  WorkerPool(WorkerPool&&) = delete;
  WorkerPool& operator=(WorkerPool&&) = delete;
  // Closes, then waits for the tasks that are running.
  ~WorkerPool();

  // Queues `task` to run on a worker. False, with `task` untouched, when
  // the queue is full, the pool is closed or has no thread: the caller
  // runs it itself or drops it.
  [[nodiscard]] bool submit(UniqueFunction<void()>& task);
  // Takes no more tasks and drops the queued ones unrun (on the calling
  // thread); tasks already running finish. Then waits for them.
  void close() noexcept;

  [[nodiscard]] std::size_t threads() const noexcept { return started_; }

 private:
  void work() noexcept;

  std::size_t queue_limit_;
  std::size_t started_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<UniqueFunction<void()>> queue_;
  bool closed_ = false;
  JoinedThreads threads_;  // last: joined before the queue goes
};

}  // namespace talmire::shell
