/*
 * Runs WorkerPool with real threads: tasks go in through submit, run on the pool's workers and
 * report back through atomics and gates. A gate holds a worker inside a task, so a full queue or a
 * close in progress is reached by waiting for a known state instead of sleeping. The tests cover
 * the bounded queue, what close() drops and waits for, failing tasks, thread counts and thread
 * names.
 */
#include "shell/core/worker_pool.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "counted_task.hpp"
#include "thread_waits.hpp"
#include "warnings.hpp"

namespace talmire::shell {
namespace {

using test_support::CountedTask;
using test_support::Gate;
using test_support::spin_until;

TEST(WorkerPool, EveryTaskRunsOnAWorkerOfItsOwn) {
  WorkerPool pool(2, 1000);
  ASSERT_EQ(pool.threads(), 2U);
  std::mutex mutex;
  std::set<std::thread::id> seen;
  std::atomic<int> ran{0};
  for (int i = 0; i < 500; ++i) {
    UniqueFunction<void()> task = [&] {
      const std::scoped_lock lock(mutex);
      seen.insert(std::this_thread::get_id());
      ++ran;
    };
    ASSERT_TRUE(pool.submit(task));
  }
  // All 500 have to run before close(), which drops the tasks still queued.
  EXPECT_TRUE(spin_until([&] { return ran.load() == 500; }));
  // The pool is declared before the mutex, the set and the counter, so it is destroyed after them.
  // Closing it here ends the workers while everything the tasks refer to still exists.
  pool.close();
  EXPECT_EQ(ran.load(), 500);
  const std::scoped_lock lock(mutex);
  // At most two, not exactly two: one worker may be quick enough to take every task.
  EXPECT_LE(seen.size(), 2U);
  EXPECT_EQ(seen.count(std::this_thread::get_id()), 0U);
}

// As many tasks as workers run at the same time: each waits until all the
// others have started, which never happens with fewer workers.
TEST(WorkerPool, AsManyTasksAsWorkersRunTogether) {
  for (const std::size_t workers : {2U, 4U}) {
    SCOPED_TRACE(workers);
    WorkerPool pool(workers, 100);
    ASSERT_EQ(pool.threads(), workers);
    std::atomic<std::size_t> running{0};
    std::atomic<std::size_t> met{0};
    std::atomic<std::size_t> done{0};
    for (std::size_t i = 0; i < workers; ++i) {
      UniqueFunction<void()> task = [&] {
        ++running;
        // running only grows, so once it equals the number of workers it stays there and no task
        // can miss the moment. A wait that gives up leaves met short but still counts in done.
        if (spin_until([&] { return running.load() == workers; })) ++met;
        ++done;
      };
      ASSERT_TRUE(pool.submit(task));
    }
    EXPECT_TRUE(spin_until([&] { return done.load() == workers; }));
    pool.close();
    EXPECT_EQ(met.load(), workers);
  }
}

TEST(WorkerPool, TheQueueIsBoundedAndARefusedTaskIsLeftToTheCaller) {
  WorkerPool pool(1, 3);
  Gate started;
  Gate release;
  UniqueFunction<void()> blocker = [&] {
    started.open();
    release.wait();
  };
  ASSERT_TRUE(pool.submit(blocker));
  // Once the blocker has started it has left the queue, so all three places are free. Without this
  // wait it could still hold one, and the third task below would be refused.
  ASSERT_TRUE(started.wait());
  std::atomic<int> ran{0};
  std::atomic<int> dropped{0};
  for (int i = 0; i < 3; ++i) {
    UniqueFunction<void()> task = CountedTask(&ran, &dropped);
    EXPECT_TRUE(pool.submit(task));
  }
  UniqueFunction<void()> refused = CountedTask(&ran, &dropped);
  EXPECT_FALSE(pool.submit(refused));
  ASSERT_TRUE(static_cast<bool>(refused));  // untouched: the caller can run it
  refused();
  // The one run is the caller's own; the three queued tasks still sit behind the blocker.
  EXPECT_EQ(ran.load(), 1);
  release.open();
}

TEST(WorkerPool, CloseDropsWhatWaitsAndWaitsForWhatRuns) {
  std::atomic<int> ran{0};
  std::atomic<int> dropped{0};
  std::atomic<bool> running_finished{false};
  Gate started;
  Gate release;
  // Declared after the counters and gates its tasks refer to, so it is destroyed before them.
  WorkerPool pool(1, 10);
  UniqueFunction<void()> running = [&] {
    started.open();
    release.wait();
    running_finished = true;
  };
  ASSERT_TRUE(pool.submit(running));
  ASSERT_TRUE(started.wait());
  for (int i = 0; i < 4; ++i) {
    UniqueFunction<void()> task = CountedTask(&ran, &dropped);
    ASSERT_TRUE(pool.submit(task));
  }
  // close() waits for the running task, and that task waits for a gate this thread opens further
  // down, so closing has to happen on a thread of its own.
  std::thread closer([&] { pool.close(); });
  // The waiting tasks go at once, while the running one still runs.
  EXPECT_TRUE(spin_until([&] { return dropped.load() == 4; }));
  EXPECT_EQ(dropped.load(), 4);
  // Still unfinished here, which shows that the four tasks were dropped before the running one
  // ended, not after.
  EXPECT_FALSE(running_finished.load());
  release.open();
  closer.join();
  // close() returned only after the running task had finished.
  EXPECT_TRUE(running_finished.load());
  EXPECT_EQ(ran.load(), 0);
  UniqueFunction<void()> late = CountedTask(&ran, &dropped);
  // A closed pool refuses new tasks even though its queue is empty.
  EXPECT_FALSE(pool.submit(late));
}

TEST(WorkerPool, AFailingTaskLeavesTheWorkerRunning) {
  WorkerPool pool(1, 10);
  UniqueFunction<void()> failing = [] { throw std::runtime_error("no"); };
  Gate done;
  UniqueFunction<void()> next = [&] { done.open(); };
  ::testing::internal::CaptureStderr();
  // With a single worker, the second task can only run on the thread that has just caught the
  // first one's exception.
  ASSERT_TRUE(pool.submit(failing));
  ASSERT_TRUE(pool.submit(next));
  EXPECT_TRUE(done.wait());
  pool.close();
  EXPECT_EQ(
      test_support::warned(::testing::internal::GetCapturedStderr(), Warning::worker_task_failed),
      std::vector<std::string>{"no"});
}

TEST(WorkerPool, ThreadsFollowTheCoresWithinBounds) {
  // hardware_concurrency() may return 0 when the count is unknown; that is taken as one core. With
  // 2 cores a bound of 4 gives 2 threads, with 16 cores it gives 4.
  const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
  EXPECT_EQ(WorkerPool::default_threads(4), std::min<std::size_t>(cores, 4));
  EXPECT_EQ(WorkerPool::default_threads(1), 1U);
  EXPECT_EQ(WorkerPool::default_threads(0), 1U);
  // Ten places in the queue but no worker to empty it: the task is refused instead of waiting
  // forever.
  WorkerPool none(0, 10);
  UniqueFunction<void()> task = [] {};
  EXPECT_FALSE(none.submit(task));
}

// The thread list names what each thread is for; a name longer than the
// system keeps is cut, not refused.
TEST(WorkerPool, WorkersCarryThePoolsName) {
  for (const char* name : {"talmire-calls", "talmire-a-much-longer-name"}) {
    WorkerPool pool(1, 10, name);
    std::array<char, 64> seen{};
    Gate done;
    UniqueFunction<void()> task = [&] {
      static_cast<void>(pthread_getname_np(pthread_self(), seen.data(), seen.size()));
      done.open();
    };
    ASSERT_TRUE(pool.submit(task));
    ASSERT_TRUE(done.wait());
    pool.close();
    // Linux keeps 15 characters and a terminator. "talmire-calls" has 13 and stays whole; the
    // longer name is cut to "talmire-a-much-".
    EXPECT_EQ(std::string(seen.data()), std::string(name).substr(0, 15));
  }
}

}  // namespace
}  // namespace talmire::shell
