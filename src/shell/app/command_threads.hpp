#pragma once
// The worker threads the shell runs the program's commands on, and the way
// back to the main loop for their answers.

#include <cstddef>
#include <optional>
#include <utility>

#include "shell/app/platform.hpp"
#include "shell/core/thread_check.hpp"
#include "shell/core/worker_pool.hpp"
#include "shell/ipc/handler_threads.hpp"

namespace talmire::shell {

// A page keeps at most a bounded number of calls in flight (the
// transport's cap); a burst beyond this many queued calls waits in its
// page's queue in the dispatcher, never on the main thread.
inline constexpr std::size_t kCommandQueueLimit = 256;

class CommandThreads final : public ipc::HandlerThreads {
 public:
  // One worker per core, at most four.
  explicit CommandThreads(Platform& platform)
      : platform_(&platform),
        pool_(std::in_place, WorkerPool::default_threads(4), kCommandQueueLimit, "talmire-calls") {}

  bool run(UniqueFunction<void()>& work) override { return pool_->submit(work); }
  bool to_main(UniqueFunction<void()> task) override {
    return platform_->post_to_loop(std::move(task));
  }
  void stop() noexcept override {
    TALMIRE_REQUIRE_MAIN_THREAD();
    pool_->close();
  }
  void resume() override {
    TALMIRE_REQUIRE_MAIN_THREAD();
    pool_->close();
    pool_.reset();
    pool_.emplace(WorkerPool::default_threads(4), kCommandQueueLimit, "talmire-calls");
  }

  [[nodiscard]] std::size_t threads() const noexcept { return pool_->threads(); }

 private:
  Platform* platform_;
  std::optional<WorkerPool> pool_;
};

}  // namespace talmire::shell
