// talmire::run() end to end on the fake platform: the process ends inside it.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "app/app_harness.hpp"
#include "lib/generated_context.hpp"
#include "lib/run.hpp"

namespace talmire {
namespace {

using test_support::FakePlatform;

// Runs talmire::run() with the fake that `prepare` sets up, from the
// compiled-in context, or from `start_up` when it is given.
void run_with(std::function<void(FakePlatform&)> prepare,
              std::optional<StartUp> start_up = std::nullopt) {
  test_support::set_default_platform_factory([prepare = std::move(prepare)] {
    auto fake = std::make_unique<FakePlatform>();
    prepare(*fake);
    return std::unique_ptr<shell::Platform>(std::move(fake));
  });
  if (start_up) run(std::move(*start_up));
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

// Each start-up failure: exactly one report (anchored at both ends, so a
// report written twice fails) and status 101.
TEST_F(RunDeathTest, EachStartUpFailureWritesOneReportAndEndsWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto no_change = [](FakePlatform&) {};
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> prepare;
    std::function<std::optional<StartUp>()> start_up;
    const char* output;
  };
  const Case cases[] = {
      {"1: the context thread cannot start", no_change,
       [] {
         // No system maps a stack of 2^62 bytes.
         return StartUp{.make_context = &generate_context,
                        .context_thread = {.stack_size = std::size_t{1} << 62}};
       },
       "^fatal error in thread 'main': unable to create thread with 8MiB stack: [A-Z][^\n]*\n$"},
      {"2: the context creation fails", no_change,
       [] {
         return StartUp{.make_context =
                            [] {
                              return std::expected<shell::AppContext, shell::Error>(
                                  std::unexpect, shell::Error{"no luck"});
                            },
                        .context_thread = {}};
       },
       "^fatal error in thread 'gen-app-context': no luck\n"
       "the generated application context failed during creation\n$"},
      {"3: the build fails", [](FakePlatform& fake) { fake.init_error = "cannot open display"; },
       [] { return std::optional<StartUp>(); },
       "^fatal error in thread 'main': TALMIRE could not start: cannot open display\n$"},
      {"4: the window cannot be made", [](FakePlatform& fake) { fake.window_error = "no surface"; },
       [] { return std::optional<StartUp>(); },
       "^fatal error in thread 'main': Failed to setup app: no surface\n$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(run_with(c.prepare, c.start_up()), ::testing::ExitedWithCode(101), c.output);
  }
}

// A second launch that handed over to the running instance ends quietly.
TEST_F(RunDeathTest, HandedOverLaunchEndsWithZeroAndNoMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_with([](FakePlatform& fake) { fake.hand_over = true; }),
              ::testing::ExitedWithCode(0), "^$");
}

// The command handler run() installs is the program's: the page's pack
// index call is answered with a JSON reply, then the page ends the app.
TEST_F(RunDeathTest, PackCommandsReachTheProgramsHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_with([](FakePlatform& fake) {
                // The index is read on a worker; the exit waits for its answer.
                auto answered = std::make_shared<std::atomic<bool>>(false);
                fake.script.push_back([answered](shell::PlatformHost& host) {
                  // The fake cannot see the context; take the key and address from the script.
                  auto& app = dynamic_cast<shell::Application&>(host);
                  host.on_call(test_support::page_call(app.context(), "model_pack_index", "{}"),
                               shell::Responder([answered](shell::Reply reply) {
                                 const auto* json = std::get_if<shell::JsonReply>(&reply);
                                 std::fputs(json != nullptr && json->view().starts_with("\"")
                                                ? "index: json string\n"
                                                : "index: something else\n",
                                            stderr);
                                 answered->store(true);
                               }));
                });
                fake.script_when(
                    [answered] { return answered->load(); },
                    [](shell::PlatformHost& host) {
                      auto& app = dynamic_cast<shell::Application&>(host);
                      host.on_call(
                          test_support::page_call(app.context(), "plugin:app|exit", "{\"code\":4}"),
                          shell::Responder([](shell::Reply) {}));
                    });
              }),
              ::testing::ExitedWithCode(4), "^index: json string\n$");
}

}  // namespace
}  // namespace talmire
