/*
 * Drives CallDispatcher without worker threads, so a call is dealt with before handle() returns
 * and its replies can be read at once. A call has to pass the key check, then the access table,
 * then the payload reader, before the program's handler sees it. The tests stop calls at each of
 * these stages and check the reply, and through seen_ and exit_ that nothing further on ran.
 */
#include "shell/ipc/call_dispatcher.hpp"

#include <gtest/gtest.h>

#include "ipc/dispatch_fixture.hpp"
#include "warnings.hpp"

namespace talmire::shell::ipc {
namespace {

using namespace testing;

class DispatchTest : public ::testing::Test {
 protected:
  DispatchTest()
      : dispatcher_(
            program_table(), kKey, [this](Invoke& invoke) { return handle(invoke); }, exit_) {}

  // The responder writes into a local Recorder, which works because the reply arrives before
  // handle() returns. An empty result means the call was dropped without an answer.
  std::vector<Reply> send(IncomingCall incoming) {
    Recorder recorder;
    dispatcher_.handle(std::move(incoming), recorder.responder());
    return std::move(recorder.replies);
  }

  // Answers "echo" with the payload it received; declines everything else.
  bool handle(Invoke& invoke) {
    // Noted before the choice below, so a declined call is recorded too and an empty seen_ means
    // the handler was never asked.
    seen_.push_back(invoke.name);
    if (invoke.name == "model_pack_index") {
      const auto* json = std::get_if<JsonValue>(&invoke.payload);
      invoke.responder.json(json ? json->get().dump() : "\"raw\"");
      return true;
    }
    // Only raw bytes are accepted here. The same command with a JSON payload falls through to
    // false, which DeclinedCallIsNotFound relies on.
    if (invoke.name == "model_pack_read") {
      if (auto* raw = std::get_if<RawPayload>(&invoke.payload)) {
        invoke.responder.raw(std::move(raw->bytes));
        return true;
      }
    }
    return false;
  }

  // Declared before dispatcher_, which reports exits to it, so it is built first and destroyed
  // last.
  RecordingExit exit_;
  CallDispatcher dispatcher_;
  std::vector<std::string> seen_;
};

// The dispatcher's clock in the wrong-key test: moved by the test alone.
CallDispatcher::Clock::time_point g_now{};
// A plain function passed by address carries no state, so the time it returns lives in a global.
CallDispatcher::Clock::time_point test_now() { return g_now; }

TEST_F(DispatchTest, WrongKeysAreDroppedWithAtMostOneCountedLineASecond) {
  using std::chrono::milliseconds;
  dispatcher_.use_clock(&test_now);
  g_now = CallDispatcher::Clock::time_point(std::chrono::hours(1));
  const auto started = g_now;
  std::size_t sent = 0;
  // An empty key, one of the right length with a different last digit, the first half of the right
  // key, and the right key with one character more. Comparing only lengths or a common prefix
  // would let one of them in.
  const char* keys[] = {"", "0123456789abcdef0123456789abcdee", "0123456789abcdef",
                        "0123456789abcdef0123456789abcdef0"};
  const auto send_wrong = [&](int calls) {
    for (int i = 0; i < calls; ++i, ++sent) {
      const char* key = keys[sent % std::size(keys)];
      // The page may run this command, so a wrong key that was accepted would show up in
      // exit_.codes.
      auto incoming = call("plugin:app|exit", R"({"code":3})");
      incoming.key = key;
      EXPECT_TRUE(send(std::move(incoming)).empty()) << key;
    }
  };
  ::testing::internal::CaptureStderr();
  send_wrong(4000);  // at one instant
  // One millisecond short of a full second, so this call is counted but prints no line.
  g_now = started + milliseconds(999);
  send_wrong(1);
  g_now = started + milliseconds(1000);  // a second after the first line
  send_wrong(1);
  const std::string diagnostics = ::testing::internal::GetCapturedStderr();
  // The first says so at once; the rest within the second add no line; the
  // next line, a second on, counts every call since the first.
  const auto lines = test_support::warned(diagnostics, Warning::wrong_key_calls_dropped);
  ASSERT_EQ(lines.size(), 2U) << diagnostics;
  EXPECT_EQ(lines[0].substr(0, lines[0].find(' ')), "1");  // the count comes first
  // 4002 calls are sent. The first line counts 1, the second the other 4001: 3999 from the first
  // instant, one at 999 ms and the one that prints it.
  EXPECT_EQ(lines[1].substr(0, lines[1].find(' ')), std::to_string(sent - 1));
  EXPECT_EQ(dispatcher_.wrong_keys(), sent);
  EXPECT_TRUE(exit_.codes.empty());
  EXPECT_TRUE(seen_.empty());
}

TEST_F(DispatchTest, RefusedCallsNameTheCommandAsSent) {
  struct Case {
    const char* name;
    const char* page;
    const char* document;
    const char* webview;
  };
  const std::string play = "https://play.talmire.example/play/";
  // The first five rows fail on the command name: not granted, wrong case, prefix left out, or
  // unknown. The next four fail on the page address, the document address or both, and the last on
  // the webview's label. Both addresses have to fit, so a good page address does not make up for a
  // bad or empty document address.
  const Case cases[] = {
      {"plugin:event|listen", kStartPage, kStartPage, "main"},
      {"plugin:window|close", kStartPage, kStartPage, "main"},
      {"MODEL_PACK_READ", kStartPage, kStartPage, "main"},
      {"exit", kStartPage, kStartPage, "main"},
      {"no_such_command", kStartPage, kStartPage, "main"},
      {"model_pack_index", "https://play.talmire.example/", kStartPage, "main"},
      {"model_pack_index", kStartPage, "https://play.talmire.example/other/", "main"},
      {"model_pack_index", kStartPage, "", "main"},
      {"model_pack_index", "appshell://localhost/index.html", "appshell://localhost/index.html",
       "main"},
      {"plugin:app|exit", kStartPage, kStartPage, "other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.page + " " + c.document);
    auto incoming = call(c.name, "{}", c.page);
    incoming.document_url = c.document;
    incoming.webview_label = c.webview;
    EXPECT_EQ(error_text(send(std::move(incoming))),
              "Command " + std::string(c.name) + " not allowed by ACL");
  }
  EXPECT_TRUE(seen_.empty());
  EXPECT_TRUE(exit_.codes.empty());
}

TEST_F(DispatchTest, RefusedCallsAreNotParsed) {
  // Had the payload been read first, the reply would be a parse error; the refusal shows that
  // access is decided before.
  EXPECT_EQ(error_text(send(call("plugin:window|close", "{not json"))),
            "Command plugin:window|close not allowed by ACL");
}

TEST_F(DispatchTest, AdmittedPayloadThatDoesNotParseGetsTheReaderMessage) {
  const auto message = error_text(send(call("model_pack_index", "{\"a\":")));
  ASSERT_TRUE(message.has_value());
  // The text has five characters, so the reader meets the end of input at column 6. The rest of
  // the message is the reader's own wording and is not compared.
  EXPECT_TRUE(message->starts_with("parse error at line 1, column 6: ")) << *message;
  EXPECT_TRUE(seen_.empty());
}

TEST_F(DispatchTest, HandlerGetsParsedPayload) {
  EXPECT_EQ(json_text(send(call("model_pack_index", R"({"b":[1,2]})"))), R"({"b":[1,2]})");
  EXPECT_EQ(seen_, std::vector<std::string>{"model_pack_index"});
}

TEST_F(DispatchTest, LoneSurrogatesInArgumentsArriveAsReplacementCharacters) {
  EXPECT_EQ(json_text(send(call("model_pack_index", R"({"a":"x\ud800"})"))),
            "{\"a\":\"x\xef\xbf\xbd\"}");
}

TEST_F(DispatchTest, RawPayloadIsMovedThrough) {
  auto incoming = call("model_pack_read", "");
  const std::array<std::byte, 3> data{std::byte{1}, std::byte{2}, std::byte{3}};
  RawPayload raw{OwnedBytes::copy_of(data)};
  // Noted before the moves: the same address in the reply proves the bytes were handed on all the
  // way, not copied.
  const auto* storage = raw.bytes.storage();
  incoming.payload = std::move(raw);
  const auto replies = send(std::move(incoming));
  ASSERT_EQ(replies.size(), 1U);
  const auto* reply = std::get_if<RawReply>(&replies.front());
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->bytes.storage(), storage);
}

TEST_F(DispatchTest, DeclinedCallIsNotFound) {
  EXPECT_EQ(error_text(send(call("model_pack_read", "{}"))), "Command model_pack_read not found");
}

TEST(Dispatch, AdmittedBuiltinWithoutImplementationIsNotFound) {
  nlohmann::json capabilities = acl::testing::quit_game_capabilities();
  // Grants two built-in commands the dispatcher does not implement, so the answer has to be "not
  // found" and not "not allowed".
  capabilities[0]["permissions"] = {"core:window:allow-close", "core:app:default"};
  auto table = acl::build_access_table(capabilities, acl::testing::own_permissions());
  ASSERT_TRUE(table.has_value());
  RecordingExit exit;
  bool handler_called = false;
  // The assignment also returns true, so a built-in command wrongly passed to this handler would
  // count as handled.
  CallDispatcher dispatcher(
      *table, kKey, [&](Invoke&) { return handler_called = true; }, exit);
  for (const char* name : {"plugin:window|close", "plugin:app|version"}) {
    Recorder recorder;
    dispatcher.handle(call(name, "{}"), recorder.responder());
    EXPECT_EQ(error_text(recorder.replies), "Command " + std::string(name) + " not found");
  }
  EXPECT_FALSE(handler_called);
}

TEST(Dispatch, NoHandlerIsNotFound) {
  RecordingExit exit;
  // With no handler at all, an admitted call gets the same answer as one the handler declines.
  CallDispatcher dispatcher(program_table(), kKey, nullptr, exit);
  Recorder recorder;
  dispatcher.handle(call("model_pack_index", "{}"), recorder.responder());
  EXPECT_EQ(error_text(recorder.replies), "Command model_pack_index not found");
}

}  // namespace
}  // namespace talmire::shell::ipc
