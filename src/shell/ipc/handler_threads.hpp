#pragma once
// Where the dispatcher runs the program's command handler: off the main
// thread, with each answer carried back to it.

#include "shell/core/unique_function.hpp"

namespace talmire::shell::ipc {

class HandlerThreads {
 public:
  HandlerThreads() = default;
  HandlerThreads(const HandlerThreads&) = delete;
  HandlerThreads& operator=(const HandlerThreads&) = delete;
  virtual ~HandlerThreads() = default;

  // Runs `work` on a worker. False, with `work` untouched, when no worker
  // takes it (busy, or stopped): the caller keeps it for later or drops it.
  virtual bool run(UniqueFunction<void()>& work) = 0;
  // From any thread: runs `task` on the main thread, never inside this
  // call. False when the main loop takes no more tasks (`task` is dropped).
  virtual bool to_main(UniqueFunction<void()> task) = 0;
  // On the main thread: takes no more work and drops what waits; the work
  // that is running finishes before this returns.
  virtual void stop() noexcept = 0;
  // On the main thread, after stop(): takes work again.
  virtual void resume() = 0;
};

}  // namespace talmire::shell::ipc
