// The thread rules stop the process on the wrong thread, naming the
// function, and let the right thread through.

#include "shell/core/thread_check.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "ipc/dispatch_fixture.hpp"

namespace talmire::shell {
namespace {

void main_only_entry() { TALMIRE_REQUIRE_MAIN_THREAD(); }
void off_main_entry() { TALMIRE_REQUIRE_OFF_MAIN_THREAD(); }

template <typename Function>
void on_another_thread(Function function) {
  std::thread(function).join();
}

class ThreadCheckDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TALMIRE_THREAD_CHECKS) GTEST_SKIP() << "thread checks are off in this build";
    // The child runs the whole test again from the start instead of
    // forking a process that has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(ThreadCheckDeathTest, EachRuleLetsItsThreadThroughAndStopsTheOtherNamingTheFunction) {
  main_only_entry();
  on_another_thread(off_main_entry);
  EXPECT_DEATH(on_another_thread(main_only_entry),
               "thread rule broken: .*main_only_entry.* runs on the main thread only");
  EXPECT_DEATH(off_main_entry(), "thread rule broken: .*off_main_entry.* never runs on the main");
}

// The checks are in place at the entry points: a page call handed to the
// dispatcher from a worker stops before anything is read.
TEST_F(ThreadCheckDeathTest, TheDispatcherTakesCallsOnTheMainThreadOnly) {
  ipc::testing::RecordingExit exit;
  ipc::CallDispatcher dispatcher(ipc::testing::program_table(), ipc::testing::kKey, nullptr, exit);
  ipc::testing::Recorder recorder;
  EXPECT_DEATH(on_another_thread([&] {
                 dispatcher.handle(ipc::testing::call("model_pack_index", "{}"),
                                   recorder.responder());
               }),
               "CallDispatcher::handle.* runs on the main thread only");
}

}  // namespace
}  // namespace talmire::shell
