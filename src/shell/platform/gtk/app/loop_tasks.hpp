#pragma once
// Tasks handed to the main loop from any thread.

#include <functional>
#include <memory>

#include "shell/core/unique_function.hpp"

namespace talmire::shell::gtk {

class LoopTasks {
 public:
  LoopTasks();
  LoopTasks(const LoopTasks&) = delete;
  LoopTasks& operator=(const LoopTasks&) = delete;
  ~LoopTasks();

  // From any thread: runs `task` on the thread of the default main context,
  // in the order posted, never inside this call. False once closed.
  // Tasks posted before the loop gets to them run from one source.
  bool post(UniqueFunction<void()> task);
  // Takes no more tasks; tasks not run yet are dropped unrun, here.
  void close() noexcept;

  struct State;  // shared with tasks still waiting in the loop

 private:
  std::shared_ptr<State> state_;
};

}  // namespace talmire::shell::gtk
