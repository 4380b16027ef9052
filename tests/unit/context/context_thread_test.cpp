// The context is created on a named thread with an 8 MiB stack; a failure of
// that step is reported by the thread, then by the main thread.

#include <gmock/gmock.h>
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

// The defaults are values the test rejects, so a fact that was never recorded fails a check
// instead of passing it.
struct ThreadFacts {
  std::string name;
  std::size_t stack_size = 0;
  bool on_calling_thread = true;
};

TEST(ContextThread, RunsOnANamedThreadWithAnEightMebibyteStack) {
  ThreadFacts facts;
  const pthread_t caller = pthread_self();
  auto context = run_on_context_thread([&]() -> std::expected<AppContext, Error> {
    // Linux keeps thread names of up to 15 characters and a terminating null, so 16 bytes hold any
    // of them; "gen-app-context" uses all 15.
    std::array<char, 16> name{};
    pthread_getname_np(pthread_self(), name.data(), name.size());
    facts.name = name.data();
    pthread_attr_t attr;
    // This call fills attr from the running thread itself, so the size is the one in use. attr is
    // initialized only on success, hence the destroy inside the branch.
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
  // 8 * 1024 * 1024 bytes.
  EXPECT_EQ(facts.stack_size, std::size_t{8388608});
}

TEST(ContextThread, ReportsAThreadThatCannotStart) {
  // No system can map a stack of 2^62 bytes.
  const auto result = run_on_context_thread(
      [] { return std::expected<AppContext, Error>(AppContext{}); },
      ContextThreadOptions{.stack_size = std::size_t{1} << 62, .name = "too-big"});
  ASSERT_FALSE(result);
  // get_if gives null when the error is of another kind, so the ASSERT has to come before failed
  // is read.
  const auto* failed = std::get_if<ThreadStartFailed>(&result.error());
  ASSERT_NE(failed, nullptr);
  EXPECT_NE(failed->error, 0);
}

TEST(ContextThread, FailuresAreReportedWithTheirFixedTexts) {
  const auto not_started = run_on_context_thread(
      [] { return std::expected<AppContext, Error>(AppContext{}); },
      ContextThreadOptions{.stack_size = std::size_t{1} << 62, .name = "too-big"});
  ASSERT_FALSE(not_started);
  // The size in the text is fixed: 2^62 bytes were asked for here and it still says 8MiB. The
  // system's own error text follows the colon, so only its capital first letter is matched.
  EXPECT_THAT(context_failure_report(not_started.error()),
              ::testing::MatchesRegex("fatal error in thread 'main': unable to create thread with "
                                      "8MiB stack: [A-Z].*\n"));

  struct Case {
    ContextFactory factory;
    const char* thread_report;
  };
  Case cases[] = {
      {[] { return std::expected<AppContext, Error>(std::unexpect, Error{"no luck"}); },
       "fatal error in thread 'gen-app-context': no luck\n"},
      {[]() -> std::expected<AppContext, Error> { throw std::runtime_error("thrown"); },
       "fatal error in thread 'gen-app-context': thrown\n"},
  };
  for (auto& c : cases) {
    ::testing::internal::CaptureStderr();
    // The array is not const so that the factory can be moved out of it.
    const auto failed = run_on_context_thread(std::move(c.factory));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.thread_report);
    ASSERT_FALSE(failed);
    // A returned error and a thrown exception end in the same text here; the cause stands only in
    // the line the thread wrote.
    EXPECT_EQ(context_failure_report(failed.error()),
              "the generated application context failed during creation\n");
  }
}

}  // namespace
}  // namespace talmire::shell::context
