#include "shell/platform/gtk/app/loop_tasks.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "counted_task.hpp"
#include "thread_waits.hpp"
#include "warnings.hpp"

namespace talmire::shell::gtk {
namespace {

using test_support::CountedTask;
using test_support::kThreadWait;

// Runs the default main context (this thread's loop) until `done()` holds,
// at most kThreadWait.
template <class Done>
bool loop_until(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kThreadWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

// The id GLib gives the next source attached to the default context: ids
// count up, so two probes tell how many sources were attached between.
guint probe_source_id() {
  GSource* probe = g_idle_source_new();
  const guint id = g_source_attach(probe, nullptr);
  g_source_destroy(probe);
  g_source_unref(probe);
  return id;
}

TEST(LoopTasks, TasksFromManyThreadsRunOnTheLoopInTheirOrderNeverInsidePost) {
  LoopTasks tasks;
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  const auto loop_thread = std::this_thread::get_id();
  std::atomic<int> ran{0};
  std::atomic<bool> off_loop{false};
  std::vector<int> next(kThreads, 0);  // touched on the loop thread only
  std::atomic<bool> out_of_order{false};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        ASSERT_TRUE(tasks.post([&, t, i] {
          if (std::this_thread::get_id() != loop_thread) off_loop = true;
          if (next[t] != i) out_of_order = true;
          next[t] = i + 1;
          ++ran;
        }));
      }
    });
  }
  for (auto& poster : posters) poster.join();
  EXPECT_TRUE(loop_until([&] { return ran.load() == kThreads * kEach; }));
  EXPECT_FALSE(off_loop.load());
  EXPECT_FALSE(out_of_order.load());

  // Posted from the loop's own thread, it still waits for the loop.
  ASSERT_TRUE(tasks.post([&] { ++ran; }));
  EXPECT_EQ(ran.load(), kThreads * kEach);
  EXPECT_TRUE(loop_until([&] { return ran.load() == kThreads * kEach + 1; }));
}

TEST(LoopTasks, ABurstOfPostsAttachesOneSource) {
  LoopTasks tasks;
  std::atomic<int> ran{0};
  const guint before = probe_source_id();
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(tasks.post([&] { ++ran; }));
  const guint after = probe_source_id();
  EXPECT_EQ(after - before, 2U);  // the drain, then the second probe
  EXPECT_TRUE(loop_until([&] { return ran.load() == 1000; }));
  // Drained: the next post attaches a new source, which runs it.
  ASSERT_TRUE(tasks.post([&] { ++ran; }));
  EXPECT_TRUE(loop_until([&] { return ran.load() == 1001; }));
}

TEST(LoopTasks, AFailingTaskLeavesTheRestToRun) {
  LoopTasks tasks;
  std::atomic<int> ran{0};
  ASSERT_TRUE(tasks.post([] { throw std::runtime_error("no"); }));
  ASSERT_TRUE(tasks.post([&] { ++ran; }));
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(loop_until([&] { return ran.load() == 1; }));
  EXPECT_EQ(
      test_support::warned(::testing::internal::GetCapturedStderr(), Warning::loop_task_failed),
      std::vector<std::string>{"no"});
}

TEST(LoopTasks, ClosingDropsWhatWaitsUnrunAndRefusesMore) {
  std::atomic<int> ran{0};
  std::atomic<int> dropped{0};
  {
    LoopTasks tasks;
    ASSERT_TRUE(tasks.post(CountedTask(&ran, &dropped)));
    ASSERT_TRUE(tasks.post(CountedTask(&ran, &dropped)));
    tasks.close();
    EXPECT_EQ(dropped.load(), 2);  // at close, not when the loop next runs
    EXPECT_FALSE(tasks.post(CountedTask(&ran, &dropped)));
    EXPECT_EQ(dropped.load(), 3);
  }
  // The drain source left behind runs nothing.
  for (int i = 0; i < 10; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(ran.load(), 0);

  // Closed by a task: the tasks after it in the same drain do not run.
  LoopTasks tasks;
  ASSERT_TRUE(tasks.post([&] { tasks.close(); }));
  ASSERT_TRUE(tasks.post(CountedTask(&ran, &dropped)));
  const int dropped_before = dropped.load();
  EXPECT_TRUE(loop_until([&] { return dropped.load() == dropped_before + 1; }));
  EXPECT_EQ(ran.load(), 0);
}

}  // namespace
}  // namespace talmire::shell::gtk
