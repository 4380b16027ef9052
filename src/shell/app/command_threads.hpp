#pragma once
// The worker threads the shell runs the program's commands on, and the way
// back to the main loop for their answers.

#include <cstddef>

#include "shell/app/platform.hpp"
#include "shell/core/worker_pool.hpp"
#include "shell/ipc/handler_threads.hpp"

namespace talmire::shell {

// A page keeps a few dozen reads in flight; a burst beyond this many
// waiting calls runs on the main thread, which holds the page back.
inline constexpr std::size_t kCommandQueueLimit = 256;

class CommandThreads final : public ipc::HandlerThreads {
 public:
  // One worker per core, at most four.
  explicit CommandThreads(Platform& platform)
      : platform_(&platform),
        pool_(WorkerPool::default_threads(4), kCommandQueueLimit, "talmire-calls") {}

  bool run(UniqueFunction<void()>& work) override { return pool_.submit(work); }
  bool to_main(UniqueFunction<void()> task) override {
    return platform_->post_to_loop(std::move(task));
  }
  void stop() noexcept override { pool_.close(); }

  [[nodiscard]] std::size_t threads() const noexcept { return pool_.threads(); }

 private:
  Platform* platform_;
  WorkerPool pool_;
};

}  // namespace talmire::shell
