// Every way the application ends, and the status each gives.

#include <gtest/gtest.h>

#include "app/app_harness.hpp"
#include "warnings.hpp"

namespace talmire {
namespace {

using test_support::AppHarness;
using test_support::Replies;
using Log = std::vector<std::string>;

// This end makes no exit offer, so a callback cannot prevent it; the tests use it to stop a loop
// that would otherwise go on.
void quit(shell::PlatformHost& host) { host.on_will_terminate(); }

TEST(Ends, PageExitCommandEndsWithItsCode) {
  // The codes reach both ends of a 32-bit int. The lowest is written as a subtraction because
  // 2147483648 does not fit an int, and the list needs elements of one type.
  for (const int code : {0, 7, -1, 255, 2147483647, -2147483647 - 1}) {
    AppHarness harness;
    Replies replies;
    harness.build();
    harness.fake().script.push_back([&](shell::PlatformHost& host) {
      host.on_call(harness.call("plugin:app|exit", "{\"code\":" + std::to_string(code) + "}"),
                   replies.responder());
    });
    EXPECT_EQ(harness.run(), code);
    EXPECT_EQ(harness.events, (Log{"ready", "exit requested " + std::to_string(code), "exit"}));
    ASSERT_EQ(replies.received.size(), 1u) << code;
    const auto* reply = std::get_if<shell::JsonReply>(&replies.received[0]);
    ASSERT_NE(reply, nullptr);
    // The page still gets its answer, JSON null, although the call ends the application.
    EXPECT_EQ(reply->view(), "null");
  }
}

TEST(Ends, BadExitArgumentsFailAndTheApplicationKeepsRunning) {
  // In turn the code is absent, a string, a fraction, one above the largest int (2147483647) and
  // null.
  for (const char* payload :
       {"{}", "{\"code\":\"7\"}", "{\"code\":1.5}", "{\"code\":2147483648}", "{\"code\":null}"}) {
    AppHarness harness;
    Replies replies;
    harness.build();
    harness.fake().script.push_back([&](shell::PlatformHost& host) {
      host.on_call(harness.call("plugin:app|exit", payload), replies.responder());
    });
    // The refused call requests no exit, so the script needs its own end; status 0 and the missing
    // exit offer show that the bad code had no effect.
    harness.fake().script.push_back(quit);
    EXPECT_EQ(harness.run(), 0) << payload;
    EXPECT_EQ(harness.events, (Log{"ready", "exit"})) << payload;
    ASSERT_EQ(replies.received.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<shell::ErrorReply>(replies.received[0])) << payload;
  }
}

TEST(Ends, LastWindowClosedEndsWithZero) {
  AppHarness harness;
  // "main" is the last open window, so its end leads to an exit offer. No code was given, hence
  // the event text without a number and status 0.
  harness.fake().script.push_back(
      [](shell::PlatformHost& host) { host.on_window_destroyed("main"); });
  EXPECT_EQ(harness.run(), 0);
  EXPECT_EQ(harness.events, (Log{"ready", "window main destroyed", "exit requested", "exit"}));
  EXPECT_EQ(harness.shared->log.back(), "end 0");
}

TEST(Ends, DestroyingAWindowThatIsNotOpenChangesNothing) {
  AppHarness harness;
  // An unknown label yields neither a window event nor an exit offer, and the loop runs on until
  // the quit.
  harness.fake().script.push_back(
      [](shell::PlatformHost& host) { host.on_window_destroyed("other"); });
  harness.fake().script.push_back(quit);
  EXPECT_EQ(harness.run(), 0);
  EXPECT_EQ(harness.events, (Log{"ready", "exit"}));
}

TEST(Ends, QuitWindsDownAtOnceWithZero) {
  AppHarness harness;
  harness.fake().script.push_back(quit);
  EXPECT_EQ(harness.run(), 0);
  // No exit offer; straight to the exit event.
  EXPECT_EQ(harness.events, (Log{"ready", "exit"}));
}

// The program's callback never prevents an exit; a callback that does keeps
// the application running until the next end.
TEST(Ends, PreventedExitKeepsRunning) {
  AppHarness harness;
  harness.on_event = [](shell::RunEvent& event) {
    // Every offer is prevented, not just the first, so both the page's exit and the closed window
    // leave the loop running.
    if (auto* offer = std::get_if<shell::ExitRequestedEvent>(&event)) offer->prevent_exit();
  };
  Replies replies;
  harness.build();
  harness.fake().script.push_back([&](shell::PlatformHost& host) {
    host.on_call(harness.call("plugin:app|exit", "{\"code\":5}"), replies.responder());
  });
  harness.fake().script.push_back(
      [](shell::PlatformHost& host) { host.on_window_destroyed("main"); });
  harness.fake().script.push_back(quit);
  // The prevented code 5 is not kept: the second offer has no code, and the quit, which makes no
  // offer, ends with 0.
  EXPECT_EQ(harness.run(), 0);
  EXPECT_EQ(harness.events,
            (Log{"ready", "exit requested 5", "window main destroyed", "exit requested", "exit"}));
}

TEST(Ends, CallsOfOtherPagesAreRefused) {
  AppHarness harness;
  Replies replies;
  harness.build();
  harness.fake().script.push_back([&](shell::PlatformHost& host) {
    auto call = harness.call("plugin:app|exit", "{\"code\":3}");
    // Only the host differs from the allowed address; the path, key and labels stay right, so the
    // refusal rests on where the page comes from.
    call.page_url = call.document_url = "https://elsewhere.example/play/";
    host.on_call(std::move(call), replies.responder());
  });
  harness.fake().script.push_back(quit);
  // Status 0, not 3, shows that the refused call never reached the exit command.
  EXPECT_EQ(harness.run(), 0);
  ASSERT_EQ(replies.received.size(), 1u);
  const auto* refused = std::get_if<shell::ErrorReply>(&replies.received[0]);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->message, "Command plugin:app|exit not allowed by ACL");
}

TEST(Ends, ExitRequestThatCannotReachTheLoopEndsAtOnceWithItsCode) {
  AppHarness harness;
  Replies replies;
  // The exit request normally goes through the loop; with posts refused, it has to take effect
  // without it.
  harness.fake().accept_posts = false;
  harness.build();
  harness.fake().script.push_back([&](shell::PlatformHost& host) {
    host.on_call(harness.call("plugin:app|exit", "{\"code\":7}"), replies.responder());
  });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(harness.run(), 7);
  // Exactly one warning is expected, so a repeated report fails as well as a missing one.
  EXPECT_EQ(test_support::warned(::testing::internal::GetCapturedStderr(),
                                 shell::Warning::exit_request_undelivered)
                .size(),
            1U);
  // Neither an exit offer nor the exit event: the end comes at once.
  EXPECT_EQ(harness.events, (Log{"ready"}));
}

}  // namespace
}  // namespace talmire
