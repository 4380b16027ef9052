// The dispatcher with the program's handler on worker threads: the checks
// and every answer stay on the main thread (the test's own), a call whose
// page went never runs, and nothing of the program's starts after the exit.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ipc/dispatch_fixture.hpp"
#include "shell/core/worker_pool.hpp"
#include "shell/ipc/call_dispatcher.hpp"
#include "thread_waits.hpp"

namespace talmire::shell::ipc {
namespace {

using namespace testing;
using test_support::Gate;
using test_support::spin_until;

// Real workers; the "main loop" is a queue the test thread drains.
class TestThreads final : public HandlerThreads {
 public:
  TestThreads(std::size_t threads, std::size_t queue_limit) : pool_(threads, queue_limit) {}
  bool run(UniqueFunction<void()>& work) override { return pool_.submit(work); }
  bool to_main(UniqueFunction<void()> task) override {
    {
      const std::scoped_lock lock(mutex_);
      posted_.push_back(std::move(task));
      ++posts_;
    }
    changed_.notify_all();
    return true;
  }
  void stop() noexcept override {
    ++stops;
    pool_.close();
  }
  WorkerPool& pool() { return pool_; }
  std::size_t posts() {
    const std::scoped_lock lock(mutex_);
    return posts_;
  }

  // Runs posted tasks here until `done()` holds; false after a minute.
  bool drain_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWait;
    while (!done()) {
      UniqueFunction<void()> task;
      {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_until(lock, deadline, [this] { return !posted_.empty(); })) return false;
        task = std::move(posted_.front());
        posted_.pop_front();
      }
      task();
    }
    return true;
  }

  int stops = 0;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<UniqueFunction<void()>> posted_;
  std::size_t posts_ = 0;
  WorkerPool pool_;  // last: its workers stop before the queue goes
};

// Where a responder was answered and where it was let go.
struct Observed {
  std::vector<Reply> replies;
  std::vector<std::thread::id> answered_on;
  std::vector<std::thread::id> released_on;
};
struct ReleaseMark {
  Observed* observed;
  ReleaseMark(const ReleaseMark&) = delete;
  ReleaseMark& operator=(const ReleaseMark&) = delete;
  ReleaseMark(ReleaseMark&& other) noexcept : observed(std::exchange(other.observed, nullptr)) {}
  ReleaseMark& operator=(ReleaseMark&&) = delete;
  explicit ReleaseMark(Observed* o) : observed(o) {}
  ~ReleaseMark() {
    if (observed != nullptr) observed->released_on.push_back(std::this_thread::get_id());
  }
};
Responder observed_responder(Observed& observed,
                             std::shared_ptr<const PageLifetime> page = nullptr) {
  return Responder(
      [&observed, mark = ReleaseMark(&observed)](Reply reply) {
        observed.answered_on.push_back(std::this_thread::get_id());
        observed.replies.push_back(std::move(reply));
      },
      {}, std::move(page));
}

class WorkerDispatch : public ::testing::Test {
 protected:
  explicit WorkerDispatch(std::size_t queue_limit = 64)
      : threads_(2, queue_limit),
        dispatcher_(
            program_table(), kKey,
            [this](Invoke& invoke) {
              ran_.fetch_add(1);
              handler_thread_ = std::this_thread::get_id();
              invoke.responder.json("\"" + invoke.name + "\"");
              return true;
            },
            exit_, &threads_) {}
  ~WorkerDispatch() override { threads_.stop(); }

  // Both workers wait for `release`; true once both are waiting.
  bool occupy_workers(Gate& release) {
    for (int i = 0; i < 2; ++i) {
      UniqueFunction<void()> blocker = [this, &release] {
        busy_.fetch_add(1);
        release.wait();
      };
      if (!threads_.pool().submit(blocker)) return false;
    }
    return spin_until([this] { return busy_.load() == 2; });
  }

  const std::thread::id main_ = std::this_thread::get_id();
  RecordingExit exit_;
  TestThreads threads_;
  std::atomic<int> ran_{0};
  std::atomic<int> busy_{0};
  std::atomic<std::thread::id> handler_thread_;
  CallDispatcher dispatcher_;
};

TEST_F(WorkerDispatch, TheProgramsCallsRunOnAWorkerAndAreAnsweredHere) {
  Observed observed;
  dispatcher_.handle(call("model_pack_index", "{}"), observed_responder(observed));
  EXPECT_TRUE(observed.replies.empty());  // not inside handle()
  ASSERT_TRUE(threads_.drain_until([&] { return !observed.replies.empty(); }));
  EXPECT_NE(handler_thread_.load(), main_);
  ASSERT_EQ(json_text(observed.replies), "\"model_pack_index\"");
  EXPECT_EQ(observed.answered_on, std::vector{main_});
  EXPECT_EQ(observed.released_on, std::vector{main_});
}

TEST_F(WorkerDispatch, ACallThePageWaitsForAloneRunsHereWithoutTheHop) {
  Observed observed;
  auto incoming = call("model_pack_index", "{}");
  incoming.alone = true;
  dispatcher_.handle(std::move(incoming), observed_responder(observed));
  EXPECT_EQ(ran_.load(), 1);
  EXPECT_EQ(handler_thread_.load(), main_);
  ASSERT_TRUE(threads_.drain_until([&] { return !observed.replies.empty(); }));
  EXPECT_EQ(observed.answered_on, std::vector{main_});
}

TEST_F(WorkerDispatch, RefusalsAndTheShellsOwnCallsAreAnsweredAtOnceHere) {
  Observed refused;
  dispatcher_.handle(call("MODEL_PACK_READ", "{}"), observed_responder(refused));
  EXPECT_EQ(error_text(refused.replies), "Command MODEL_PACK_READ not allowed by ACL");
  Observed bad_exit;
  dispatcher_.handle(call("plugin:app|exit", "{}"), observed_responder(bad_exit));
  ASSERT_EQ(bad_exit.replies.size(), 1U);
  EXPECT_EQ(bad_exit.answered_on, std::vector{main_});
  EXPECT_EQ(ran_.load(), 0);
  EXPECT_EQ(threads_.posts(), 0U);
}

TEST_F(WorkerDispatch, ACallWhosePageWentNeitherRunsNorIsAnswered) {
  Gate release;
  ASSERT_TRUE(occupy_workers(release));
  auto page = std::make_shared<PageLifetime>();
  Observed observed;
  dispatcher_.handle(call("model_pack_index", "{}"), observed_responder(observed, page));
  page->end();
  release.open();
  ASSERT_TRUE(threads_.drain_until([&] { return !observed.released_on.empty(); }));
  EXPECT_EQ(ran_.load(), 0);
  EXPECT_TRUE(observed.replies.empty());
  EXPECT_EQ(observed.released_on, std::vector{main_});
}

TEST_F(WorkerDispatch, NoProgramCallStartsOnceTheExitIsAnswered) {
  Gate release;
  ASSERT_TRUE(occupy_workers(release));
  std::vector<Observed> waiting(3);
  for (auto& observed : waiting) {
    dispatcher_.handle(call("model_pack_index", "{}"), observed_responder(observed));
  }
  // The exit stops the workers, which waits for the running ones: they are
  // let go once the waiting calls have been dropped (each posts its
  // forgetting here).
  std::thread releaser([&] {
    static_cast<void>(spin_until([&] { return threads_.posts() >= 3; }));
    release.open();
  });
  Observed exit_reply;
  dispatcher_.handle(call("plugin:app|exit", R"({"code":5})"), observed_responder(exit_reply));
  releaser.join();
  EXPECT_EQ(exit_.codes, std::vector{5});
  EXPECT_EQ(threads_.stops, 1);
  ASSERT_EQ(json_text(exit_reply.replies), "null");
  Observed after;
  dispatcher_.handle(call("model_pack_index", "{}"), observed_responder(after));
  ASSERT_TRUE(threads_.drain_until([&] {
    return std::ranges::all_of(waiting, [](const Observed& o) { return !o.released_on.empty(); });
  }));
  EXPECT_EQ(ran_.load(), 0);
  for (const auto& observed : waiting) EXPECT_TRUE(observed.replies.empty());
  EXPECT_TRUE(after.replies.empty());
  // An exit that was prevented takes the program's calls again, here.
  dispatcher_.resume();
  Observed resumed;
  dispatcher_.handle(call("model_pack_index", "{}"), observed_responder(resumed));
  ASSERT_TRUE(threads_.drain_until([&] { return !resumed.replies.empty(); }));
  EXPECT_EQ(handler_thread_.load(), main_);
}

class FullQueue : public WorkerDispatch {
 protected:
  FullQueue() : WorkerDispatch(2) {}
};

TEST_F(FullQueue, ACallNoWorkerTakesRunsHere) {
  Gate release;
  ASSERT_TRUE(occupy_workers(release));
  for (int i = 0; i < 2; ++i) {  // the queue's two places
    UniqueFunction<void()> filler = [] {};
    ASSERT_TRUE(threads_.pool().submit(filler));
  }
  Observed observed;
  dispatcher_.handle(call("model_pack_index", "{}"), observed_responder(observed));
  EXPECT_EQ(ran_.load(), 1);
  EXPECT_EQ(handler_thread_.load(), main_);
  release.open();
  ASSERT_TRUE(threads_.drain_until([&] { return !observed.replies.empty(); }));
  EXPECT_EQ(observed.answered_on, std::vector{main_});
}

}  // namespace
}  // namespace talmire::shell::ipc
