/*
 * Checks that a JoinedThreads group waits for its threads, both when it is destroyed and when
 * join() is called, and that it can start more after a join.
 */
#include "shell/core/joined_threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace talmire::shell {
namespace {

// Leaving the scope waits for every thread's end: the slow ones too.
TEST(JoinedThreads, LeavingTheScopeWaitsForEveryThread) {
  constexpr int kThreads = 4;
  std::atomic<int> finished{0};
  {
    // The group lives in an inner scope so that its destructor has run before the count is read.
    JoinedThreads threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.start([&finished, i] {
        // The threads sleep 0, 20, 40 and 60 ms, so the later ones are still asleep when the loop
        // ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 * i));
        ++finished;
      });
    }
  }
  EXPECT_EQ(finished.load(), kThreads);
}

TEST(JoinedThreads, JoinWaitsAndTheGroupTakesMore) {
  std::atomic<int> finished{0};
  JoinedThreads threads;
  threads.start([&finished] { ++finished; });
  threads.join();
  EXPECT_EQ(finished.load(), 1);
  threads.start([&finished] { ++finished; });
  threads.join();
  EXPECT_EQ(finished.load(), 2);
}

}  // namespace
}  // namespace talmire::shell
