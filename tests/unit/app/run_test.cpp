// talmire::run() end to end on the fake platform: the process ends inside it.

#include <gtest/gtest.h>

#include "app/app_harness.hpp"
#include "lib/run.hpp"

namespace talmire {
namespace {

using test_support::FakePlatform;

// Runs talmire::run() with the fake that `prepare` sets up.
void run_with(std::function<void(FakePlatform&)> prepare) {
  test_support::set_default_platform_factory([prepare = std::move(prepare)] {
    auto fake = std::make_unique<FakePlatform>();
    prepare(*fake);
    return std::unique_ptr<shell::Platform>(std::move(fake));
  });
  run();
  std::fputs("run returned\n", stderr);
  std::exit(98);
}

using RunDeathTest = ::testing::Test;

TEST_F(RunDeathTest, ClosingTheWindowEndsWithZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      run_with([](FakePlatform& fake) {
        fake.script.push_back([](shell::PlatformHost& host) { host.on_window_destroyed("main"); });
      }),
      ::testing::ExitedWithCode(0), "");
}

TEST_F(RunDeathTest, QuitEndsWithZeroAndNoMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_with([](FakePlatform& fake) {
                fake.script.push_back([](shell::PlatformHost& host) { host.on_will_terminate(); });
              }),
              ::testing::ExitedWithCode(0), "^$");
}

TEST_F(RunDeathTest, BuildFailureEndsWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_with([](FakePlatform& fake) { fake.init_error = "cannot open display"; }),
              ::testing::ExitedWithCode(101), "TALMIRE could not start: cannot open display\n");
}

// A second launch that handed over to the running instance ends quietly.
TEST_F(RunDeathTest, HandedOverLaunchEndsWithZeroAndNoMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_with([](FakePlatform& fake) { fake.hand_over = true; }),
              ::testing::ExitedWithCode(0), "^$");
}

TEST_F(RunDeathTest, WindowFailureEndsWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_with([](FakePlatform& fake) { fake.window_error = "no surface"; }),
              ::testing::ExitedWithCode(101), "Failed to setup app: no surface\n");
}

// The command handler run() installs is the program's: the page's pack
// index call is answered with a JSON reply, then the page ends the app.
TEST_F(RunDeathTest, PackCommandsReachTheProgramsHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_with([](FakePlatform& fake) {
                fake.script.push_back([](shell::PlatformHost& host) {
                  // The fake cannot see the context; take the key and address from the script.
                  auto& app = dynamic_cast<shell::Application&>(host);
                  host.on_call(test_support::page_call(app.context(), "model_pack_index", "{}"),
                               shell::Responder([](shell::Reply reply) {
                                 const auto* json = std::get_if<shell::JsonReply>(&reply);
                                 std::fputs(json != nullptr && json->text.starts_with("\"")
                                                ? "index: json string\n"
                                                : "index: something else\n",
                                            stderr);
                               }));
                  host.on_call(
                      test_support::page_call(app.context(), "plugin:app|exit", "{\"code\":4}"),
                      shell::Responder([](shell::Reply) {}));
                });
              }),
              ::testing::ExitedWithCode(4), "index: json string\n");
}

}  // namespace
}  // namespace talmire
