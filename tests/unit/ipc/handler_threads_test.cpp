// The dispatcher with worker threads: the main thread (the test's own) only
// checks and routes; payloads are read and the program's handler runs on a
// worker, a call no worker takes waits instead of running here, a call
// whose page went never runs, and nothing of the program's starts after the
// exit.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
  TestThreads(std::size_t threads, std::size_t queue_limit)
      : threads_(threads), queue_limit_(queue_limit), pool_(std::in_place, threads, queue_limit) {}
  bool run(UniqueFunction<void()>& work) override { return pool_->submit(work); }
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
    if (on_stop) on_stop();
    pool_->close();
  }
  void resume() override {
    pool_.reset();
    pool_.emplace(threads_, queue_limit_);
  }
  WorkerPool& pool() { return *pool_; }
  std::size_t posts() {
    const std::scoped_lock lock(mutex_);
    return posts_;
  }

  // Runs posted tasks here until `done()` holds (answers may come on the
  // workers, without a post); false after a minute.
  bool drain_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWait;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      UniqueFunction<void()> task;
      {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::milliseconds(10),
                               [this] { return !posted_.empty(); })) {
          continue;
        }
        task = std::move(posted_.front());
        posted_.pop_front();
      }
      task();
    }
    return true;
  }

  int stops = 0;
  std::function<void()> on_stop;  // runs as the workers are stopped, before they are joined

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<UniqueFunction<void()>> posted_;
  std::size_t posts_ = 0;
  std::size_t threads_;
  std::size_t queue_limit_;
  std::optional<WorkerPool> pool_;  // last: its workers stop before the queue goes
};

// Where a responder was answered and where it was let go (from any thread).
struct Observed {
  std::mutex mutex;
  std::vector<Reply> replies;
  std::vector<std::thread::id> answered_on;
  std::vector<std::thread::id> released_on;
  bool answered() {
    const std::scoped_lock lock(mutex);
    return !replies.empty();
  }
  bool released() {
    const std::scoped_lock lock(mutex);
    return !released_on.empty();
  }
};
struct ReleaseMark {
  Observed* observed;
  ReleaseMark(const ReleaseMark&) = delete;
  ReleaseMark& operator=(const ReleaseMark&) = delete;
  ReleaseMark(ReleaseMark&& other) noexcept : observed(std::exchange(other.observed, nullptr)) {}
  ReleaseMark& operator=(ReleaseMark&&) = delete;
  explicit ReleaseMark(Observed* o) : observed(o) {}
  ~ReleaseMark() {
    if (observed == nullptr) return;
    const std::scoped_lock lock(observed->mutex);
    observed->released_on.push_back(std::this_thread::get_id());
  }
};
Responder observed_responder(Observed& observed,
                             std::shared_ptr<const PageLifetime> page = nullptr) {
  return Responder(
      [&observed, mark = ReleaseMark(&observed)](Reply reply) {
        const std::scoped_lock lock(observed.mutex);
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
              if (invoke.name == "model_pack_read" && hold_ != nullptr) {
                held_.fetch_add(1);
                hold_->wait();
                invoke.responder.json("null");
                return true;
              }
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
  Gate* hold_ = nullptr;  // model_pack_read waits for it when set
  std::atomic<int> held_{0};
  std::atomic<std::thread::id> handler_thread_;
  CallDispatcher dispatcher_;
};

TEST_F(WorkerDispatch, TheProgramsCallsAreReadRunAndAnsweredOnAWorker) {
  Observed observed;
  dispatcher_.handle(call("model_pack_index", "{}"), observed_responder(observed));
  ASSERT_TRUE(spin_until([&] { return observed.released(); }));
  EXPECT_NE(handler_thread_.load(), main_);
  ASSERT_EQ(json_text(observed.replies), "\"model_pack_index\"");
  ASSERT_EQ(observed.answered_on.size(), 1U);
  EXPECT_NE(observed.answered_on[0], main_);
  // A payload that does not parse is refused there too.
  Observed bad;
  dispatcher_.handle(call("model_pack_index", "{"), observed_responder(bad));
  ASSERT_TRUE(spin_until([&] { return bad.answered(); }));
  EXPECT_NE(bad.answered_on[0], main_);
}

// A JSON array of `count` values.
std::string array_of(std::size_t count) {
  std::string text = "[0";
  for (std::size_t i = 1; i < count; ++i) text += ",0";
  return text + "]";
}

TEST_F(WorkerDispatch, PayloadsPastTheSizeDepthOrValueLimitAreRefusedUnparsed) {
  struct Case {
    const char* what;
    std::string payload;
    const char* reason;
  };
  const Case cases[] = {
      {"too large", "[" + std::string(kMaxPayloadBytes, ' ') + "]", kPayloadTooLarge},
      {"too deep", std::string(kMaxPayloadDepth + 1, '[') + std::string(kMaxPayloadDepth + 1, ']'),
       kPayloadTooDeep},
      // The array itself is a value too.
      {"too many values", array_of(kMaxPayloadValues), kPayloadTooManyValues},
      {"too many members", R"({"a":)" + array_of(kMaxPayloadValues - 2) + "}",
       kPayloadTooManyValues},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Observed observed;
    dispatcher_.handle(call("model_pack_index", c.payload), observed_responder(observed));
    ASSERT_TRUE(spin_until([&] { return observed.answered(); }));
    EXPECT_EQ(error_text(observed.replies), c.reason);
  }
  // Brackets inside strings do not count; the deepest allowed still parses.
  Observed deepest;
  dispatcher_.handle(call("model_pack_index", std::string(kMaxPayloadDepth, '[') + "\"[[[[\"" +
                                                  std::string(kMaxPayloadDepth, ']')),
                     observed_responder(deepest));
  ASSERT_TRUE(spin_until([&] { return deepest.answered(); }));
  EXPECT_EQ(json_text(deepest.replies), "\"model_pack_index\"");
  // Separators inside strings do not count; the most values still parse.
  Observed most;
  dispatcher_.handle(
      call("model_pack_index", R"([",:,:,:",)" + array_of(kMaxPayloadValues - 3) + "]"),
      observed_responder(most));
  ASSERT_TRUE(spin_until([&] { return most.answered(); }));
  EXPECT_EQ(json_text(most.replies), "\"model_pack_index\"");
  EXPECT_EQ(ran_.load(), 2);
}

// The program's calls that it says cost next to nothing run where they
// arrive, within what one call and one batch may cost there; every other
// one goes to a worker.
TEST_F(WorkerDispatch, CallsTheProgramSaysAreCheapRunHereWithinTheirBounds) {
  // The cost is the payload's "cost" (none when it is not a number); a call
  // with "hold" waits for `release`.
  std::atomic<std::thread::id> ran_on;
  Gate release;
  CallDispatcher dispatcher(
      program_table(), kKey,
      [&](Invoke& invoke) {
        ran_on = std::this_thread::get_id();
        if (std::get<JsonValue>(invoke.payload).get().contains("hold")) release.wait();
        invoke.responder.json("null");
        return true;
      },
      exit_, &threads_,
      [](std::string_view, const Payload& payload) -> std::optional<std::size_t> {
        const auto& value = std::get<JsonValue>(payload).get();
        if (!value.contains("cost") || !value["cost"].is_number()) return std::nullopt;
        return value["cost"].get<std::size_t>();
      });
  // Where a call of `cost` (JSON text) in `batch` ran.
  const auto where = [&](const std::string& cost, std::uint64_t batch,
                         const std::string& padding = "") {
    IncomingCall incoming =
        call("model_pack_index", R"({"cost":)" + cost + R"(,"pad":")" + padding + R"("})");
    incoming.batch = batch;
    Observed observed;
    dispatcher.handle(std::move(incoming), observed_responder(observed));
    EXPECT_TRUE(spin_until([&] { return observed.released(); }));
    return ran_on.load() == main_ ? "here" : "worker";
  };
  const std::string most = std::to_string(kInPlaceCallBytes);
  EXPECT_STREQ(where("0", 1), "here");
  EXPECT_STREQ(where(most, 2), "here");
  EXPECT_STREQ(where(std::to_string(kInPlaceCallBytes + 1), 3), "worker");
  EXPECT_STREQ(where("null", 4), "worker");
  // A payload too long to read here goes to a worker whatever it says.
  EXPECT_STREQ(where("0", 5, std::string(kMainThreadPayloadBytes, 'x')), "worker");
  // One batch runs here at most kInPlaceBatchBytes; the next one starts over.
  for (std::size_t spent = 0; spent < kInPlaceBatchBytes; spent += kInPlaceCallBytes) {
    EXPECT_STREQ(where(most, 6), "here");
  }
  EXPECT_STREQ(where(most, 6), "worker");
  EXPECT_STREQ(where("0", 6), "here");
  EXPECT_STREQ(where(most, 7), "here");
  // Behind calls of its page that wait for a worker, a cheap call waits too.
  std::deque<Observed> held;
  while (dispatcher.waiting() == 0 && held.size() < 1000) {
    dispatcher.handle(call("model_pack_index", R"({"hold":true})"),
                      observed_responder(held.emplace_back()));
  }
  ASSERT_EQ(dispatcher.waiting(), 1U);
  Observed behind;
  dispatcher.handle(call("model_pack_index", R"({"cost":0})"), observed_responder(behind));
  EXPECT_EQ(dispatcher.waiting(), 2U);
  EXPECT_FALSE(behind.answered());
  release.open();
  ASSERT_TRUE(threads_.drain_until([&] {
    return behind.released() && std::ranges::all_of(held, [](Observed& o) { return o.released(); });
  }));
  EXPECT_NE(behind.answered_on[0], main_);
}

TEST_F(WorkerDispatch, RefusalsAndTheShellsOwnCallsAreAnsweredHereLargePayloadsReadOnAWorker) {
  Observed refused;
  dispatcher_.handle(call("MODEL_PACK_READ", "{}"), observed_responder(refused));
  EXPECT_EQ(error_text(refused.replies), "Command MODEL_PACK_READ not allowed by ACL");
  // A code's worth of payload is read here, at once.
  Observed bad_exit;
  dispatcher_.handle(call("plugin:app|exit", "{}"), observed_responder(bad_exit));
  ASSERT_TRUE(bad_exit.answered());
  EXPECT_EQ(bad_exit.answered_on, std::vector{main_});
  EXPECT_EQ(threads_.posts(), 0U);
  // More than that goes to a worker first; the command still runs here.
  Observed padded;
  const std::string payload = R"({"pad":")" + std::string(kMainThreadPayloadBytes, 'x') + R"("})";
  dispatcher_.handle(call("plugin:app|exit", payload), observed_responder(padded));
  EXPECT_FALSE(padded.answered());
  ASSERT_TRUE(threads_.drain_until([&] { return padded.answered(); }));
  EXPECT_EQ(padded.answered_on, std::vector{main_});
  EXPECT_EQ(ran_.load(), 0);
  EXPECT_TRUE(exit_.codes.empty());
}

TEST_F(WorkerDispatch, ErrorRepliesNameACommandByAShortPrefixOnly) {
  const std::string name = "plugin:app|" + std::string(100'000, '\x01');
  Observed observed;
  dispatcher_.handle(call(name, "{}"), observed_responder(observed));
  const auto error = error_text(observed.replies);
  ASSERT_TRUE(error.has_value());
  EXPECT_LE(error->size(), kShownNameBytes + 40);
  EXPECT_TRUE(error->starts_with("Command plugin:app|\x01"));
}

TEST_F(WorkerDispatch, ACallWhosePageWentNeitherRunsNorIsAnswered) {
  Gate release;
  ASSERT_TRUE(occupy_workers(release));
  auto page = std::make_shared<PageLifetime>();
  Observed observed;
  dispatcher_.handle(call("model_pack_index", "{}"), observed_responder(observed, page));
  page->end();
  release.open();
  ASSERT_TRUE(spin_until([&] { return observed.released(); }));
  EXPECT_EQ(ran_.load(), 0);
  EXPECT_TRUE(observed.replies.empty());
}

TEST_F(WorkerDispatch, NoProgramCallStartsOnceTheExitIsAnswered) {
  Observed exit_reply;
  dispatcher_.handle(call("plugin:app|exit", R"({"code":5})"), observed_responder(exit_reply));
  ASSERT_TRUE(threads_.drain_until([&] { return exit_reply.answered(); }));
  EXPECT_EQ(exit_.codes, std::vector{5});
  EXPECT_EQ(threads_.stops, 1);
  ASSERT_EQ(json_text(exit_reply.replies), "null");
  Observed after;
  dispatcher_.handle(call("model_pack_index", "{}"), observed_responder(after));
  EXPECT_TRUE(after.released());
  EXPECT_EQ(ran_.load(), 0);
  EXPECT_TRUE(after.replies.empty());
  // An exit that was prevented takes the program's calls again, on workers.
  dispatcher_.resume();
  Observed resumed;
  dispatcher_.handle(call("model_pack_index", "{}"), observed_responder(resumed));
  ASSERT_TRUE(spin_until([&] { return resumed.answered(); }));
  EXPECT_NE(handler_thread_.load(), main_);
}

class FullQueue : public WorkerDispatch {
 protected:
  FullQueue() : WorkerDispatch(2) {}
};

TEST_F(FullQueue, ACallNoWorkerTakesWaitsInItsPageQueueNeverRunsHere) {
  // Calls of the dispatcher's own hold both workers and fill the queue.
  Gate release;
  hold_ = &release;
  std::vector<Observed> holding(4);
  for (int i = 0; i < 2; ++i) {
    dispatcher_.handle(call("model_pack_read", "{}"), observed_responder(holding[i]));
  }
  ASSERT_TRUE(spin_until([this] { return held_.load() == 2; }));
  for (int i = 2; i < 4; ++i) {  // the queue's two places
    dispatcher_.handle(call("model_pack_read", "{}"), observed_responder(holding[i]));
  }
  std::vector<Observed> observed(5);
  for (auto& one : observed) {
    dispatcher_.handle(call("model_pack_index", "{}"), observed_responder(one));
  }
  EXPECT_EQ(ran_.load(), 0);
  EXPECT_EQ(dispatcher_.waiting(), 5U);
  release.open();
  // Each call that finishes hands the waiting ones to the workers. The held
  // calls' answers may come after the waiting ones': wait for all of them.
  const auto answered = [](std::vector<Observed>& all) {
    return std::ranges::all_of(all, [](Observed& o) { return o.answered(); });
  };
  ASSERT_TRUE(threads_.drain_until([&] { return answered(observed) && answered(holding); }));
  EXPECT_EQ(ran_.load(), 5);
  EXPECT_EQ(dispatcher_.waiting(), 0U);
  for (auto& one : observed) EXPECT_NE(one.answered_on.at(0), main_);
  for (auto& one : holding) EXPECT_TRUE(one.answered());
}

TEST_F(FullQueue, TheExitDropsTheCallsWaitingInPageQueues) {
  Gate release;
  hold_ = &release;
  std::vector<Observed> holding(4);
  for (int i = 0; i < 2; ++i) {
    dispatcher_.handle(call("model_pack_read", "{}"), observed_responder(holding[i]));
  }
  ASSERT_TRUE(spin_until([this] { return held_.load() == 2; }));
  for (int i = 2; i < 4; ++i) {
    dispatcher_.handle(call("model_pack_read", "{}"), observed_responder(holding[i]));
  }
  std::vector<Observed> waiting(3);
  for (auto& one : waiting)
    dispatcher_.handle(call("model_pack_index", "{}"), observed_responder(one));
  ASSERT_EQ(dispatcher_.waiting(), 3U);
  // What runs finishes as the exit stops the workers. The fixture stops
  // them again as it ends, after `release` is gone: the hook goes first.
  threads_.on_stop = [&release] { release.open(); };
  struct DropHook {
    TestThreads& threads;
    ~DropHook() { threads.on_stop = nullptr; }
  } drop_hook{threads_};
  Observed exit_reply;
  dispatcher_.handle(call("plugin:app|exit", R"({"code":5})"), observed_responder(exit_reply));
  ASSERT_TRUE(exit_reply.answered());
  EXPECT_EQ(exit_.codes, std::vector{5});
  EXPECT_EQ(dispatcher_.waiting(), 0U);
  // The exit was prevented: the workers start afresh, and the page calls
  // again. Only that call runs: the ones that waited went with the exit.
  dispatcher_.resume();
  hold_ = nullptr;
  Observed after;
  dispatcher_.handle(call("model_pack_index", "{}"), observed_responder(after));
  ASSERT_TRUE(threads_.drain_until([&] { return after.answered(); }));
  EXPECT_EQ(ran_.load(), 1);
  for (auto& one : waiting) {
    EXPECT_TRUE(one.released());
    EXPECT_TRUE(one.replies.empty());
  }
}

// Workers the test runs by hand: one call at a time, on a thread of its
// own, and each that finishes frees one place, which the dispatcher's next
// drain (posted to the test's thread, as to the main loop) hands on.
class OneAtATime final : public HandlerThreads {
 public:
  bool run(UniqueFunction<void()>& work) override {
    if (taken_) return false;
    taken_ = std::move(work);
    return true;
  }
  bool to_main(UniqueFunction<void()> task) override {
    posted_.push_back(std::move(task));
    return true;
  }
  void stop() noexcept override {}
  void resume() override {}
  // Runs the call taken, then what it posted; false when none was taken.
  bool step() {
    if (!taken_) return false;
    auto work = std::move(taken_);
    taken_ = nullptr;
    std::thread worker([&work] { work(); });
    worker.join();
    while (!posted_.empty()) {
      auto task = std::move(posted_.front());
      posted_.pop_front();
      task();
    }
    return true;
  }

 private:
  UniqueFunction<void()> taken_;
  std::deque<UniqueFunction<void()>> posted_;
};

TEST(WaitingCalls, TakeTurnsRoundRobinOverPages) {
  RecordingExit exit;
  OneAtATime threads;
  std::vector<std::pair<int, int>> ran;  // (page, its call), in the order they ran
  CallDispatcher dispatcher(
      program_table(), kKey,
      [](Invoke& invoke) {
        invoke.responder.json("null");
        return true;
      },
      exit, &threads);
  // Three pages' calls: 3, 3 and 2. The first takes the one place; the
  // rest wait in their pages' queues.
  std::vector<std::shared_ptr<PageLifetime>> pages;
  const int per_page[] = {3, 3, 2};
  for (int page = 0; page < 3; ++page) {
    pages.push_back(std::make_shared<PageLifetime>());
    for (int n = 0; n < per_page[page]; ++n) {
      dispatcher.handle(
          call("model_pack_index", "{}"),
          Responder([&ran, page, n](Reply) { ran.emplace_back(page, n); }, {}, pages.back()));
    }
  }
  ASSERT_EQ(dispatcher.waiting(), 7U);
  while (threads.step()) {
  }
  ASSERT_EQ(ran.size(), 8U);
  EXPECT_EQ(ran[0], (std::pair{0, 0}));
  // Then turns: every page once while each has calls left, then the one
  // with calls left.
  std::vector<int> order;
  for (const auto& [page, n] : ran) order.push_back(page);
  for (const auto& [from, to, pages_in_turn] :
       {std::tuple{1, 4, std::vector{0, 1, 2}}, std::tuple{4, 7, std::vector{0, 1, 2}},
        std::tuple{7, 8, std::vector{1}}}) {
    std::vector<int> turn(order.begin() + from, order.begin() + to);
    std::ranges::sort(turn);
    EXPECT_EQ(turn, pages_in_turn) << "calls " << from << " to " << to;
  }
  // Each page's calls in the order it made them.
  for (int page = 0; page < 3; ++page) {
    int next = 0;
    for (const auto& [p, n] : ran) {
      if (p == page) {
        EXPECT_EQ(n, next++) << "page " << page;
      }
    }
  }
}

TEST(NoWorkers, ACallIsRefusedNotRunHere) {
  RecordingExit exit;
  TestThreads none(0, 4);
  std::atomic<int> ran{0};
  CallDispatcher dispatcher(
      program_table(), kKey,
      [&](Invoke&) {
        ++ran;
        return false;
      },
      exit, &none);
  Observed observed;
  dispatcher.handle(call("model_pack_index", "{}"), observed_responder(observed));
  EXPECT_EQ(error_text(observed.replies), "Command model_pack_index could not run");
  EXPECT_EQ(ran.load(), 0);
}

}  // namespace
}  // namespace talmire::shell::ipc
