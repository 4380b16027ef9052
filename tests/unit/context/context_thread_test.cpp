// The context is created on a named thread with an 8 MiB stack; failures of
// that step end the process with 101.

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "lib/generated_context.hpp"
#include "shell/context/context_thread.hpp"

namespace talmire::shell::context {
namespace {

struct ThreadFacts {
  std::string name;
  std::size_t stack_size = 0;
  bool on_calling_thread = true;
};

TEST(ContextThread, RunsOnANamedThreadWithAnEightMebibyteStack) {
  ThreadFacts facts;
  const pthread_t caller = pthread_self();
  auto context = run_on_context_thread([&]() -> std::expected<AppContext, Error> {
    std::array<char, 16> name{};
    pthread_getname_np(pthread_self(), name.data(), name.size());
    facts.name = name.data();
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &facts.stack_size);
      pthread_attr_destroy(&attr);
    }
    facts.on_calling_thread = pthread_equal(pthread_self(), caller) != 0;
    return generate_context();
  });
  ASSERT_TRUE(context);
  EXPECT_EQ(context->config.product_name, "TALMIRE");
  EXPECT_FALSE(facts.on_calling_thread);
  EXPECT_EQ(facts.name, "gen-app-context");
  EXPECT_EQ(facts.stack_size, std::size_t{8388608});
}

TEST(ContextThread, ReportsAThreadThatCannotStart) {
  // No system can map a stack of 2^62 bytes.
  const auto result = run_on_context_thread(
      [] { return std::expected<AppContext, Error>(AppContext{}); },
      ContextThreadOptions{.stack_size = std::size_t{1} << 62, .name = "too-big"});
  ASSERT_FALSE(result);
  const auto* failed = std::get_if<ThreadStartFailed>(&result.error());
  ASSERT_NE(failed, nullptr);
  EXPECT_NE(failed->error, 0);
}

using ContextThreadDeathTest = ::testing::Test;

TEST_F(ContextThreadDeathTest, ThreadThatCannotStartEndsWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(static_cast<void>(create_context_on_thread(
                  [] { return std::expected<AppContext, Error>(AppContext{}); },
                  ContextThreadOptions{.stack_size = std::size_t{1} << 62, .name = "too-big"})),
              ::testing::ExitedWithCode(101), "unable to create thread with 8MiB stack: [A-Z]");
}

TEST_F(ContextThreadDeathTest, FailedCreationEndsWith101AfterBothReports) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(static_cast<void>(create_context_on_thread([] {
                return std::expected<AppContext, Error>(std::unexpect, Error{"no luck"});
              })),
              ::testing::ExitedWithCode(101),
              "fatal error in thread 'gen-app-context': no luck\n"
              "the generated application context failed during creation\n");
}

TEST_F(ContextThreadDeathTest, ExceptionDuringCreationIsAFailedCreation) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      static_cast<void>(create_context_on_thread(
          []() -> std::expected<AppContext, Error> { throw std::runtime_error("thrown"); })),
      ::testing::ExitedWithCode(101),
      "'gen-app-context': thrown\nthe generated application context failed during creation");
}

}  // namespace
}  // namespace talmire::shell::context
