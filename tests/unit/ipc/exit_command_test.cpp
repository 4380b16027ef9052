/*
 * Sends `plugin:app|exit` calls through a CallDispatcher that is given no program handler. The
 * answer lands in a Recorder and the request to end in an ExitRequester, so each test sees both
 * what the caller is told and whether an exit was asked for. A valid code gives one request and
 * the reply null; a bad argument gives an error text and no request.
 */
#include <gtest/gtest.h>

#include "ipc/dispatch_fixture.hpp"

namespace talmire::shell::ipc {
namespace {

using namespace testing;

// An empty `error` marks a payload that must be accepted. In the refused rows `code` is only a
// filler 0 that is not compared.
struct ExitCase {
  const char* payload;
  int code;  // expected exit code when error is empty
  const char* error;
};

// Both ends of the 32-bit range pass and one step beyond either is an invalid value.
// 18446744073709551616 is 2^64, too large for a 64-bit integer, so it is read as a double and
// refused as a floating point. 3.0 is refused although it is whole, because the JSON number's form
// counts. Payloads that are not objects, such as [3] and null, are reported as lacking the key.
TEST(ExitCommand, CodeMustBeASigned32BitInteger) {
  const ExitCase cases[] = {
      {R"({"code":3})", 3, ""},
      {R"({"code":0})", 0, ""},
      {R"({"code":7,"extra":true})", 7, ""},
      {R"({"code":-1})", -1, ""},
      {R"({"code":2147483647})", 2147483647, ""},
      {R"({"code":-2147483648})", -2147483647 - 1, ""},
      {R"({})", 0,
       "invalid args `code` for command `exit`: command exit missing required key code"},
      {R"([3])", 0,
       "invalid args `code` for command `exit`: command exit missing required key code"},
      {R"(null)", 0,
       "invalid args `code` for command `exit`: command exit missing required key code"},
      {R"({"Code":3})", 0,
       "invalid args `code` for command `exit`: command exit missing required key code"},
      {R"({"code":1.5})", 0,
       "invalid args `code` for command `exit`: invalid type: floating point `1.5`, expected i32"},
      {R"({"code":3.0})", 0,
       "invalid args `code` for command `exit`: invalid type: floating point `3.0`, expected i32"},
      {R"({"code":2147483648})", 0,
       "invalid args `code` for command `exit`: invalid value: integer `2147483648`, expected i32"},
      {R"({"code":-2147483649})", 0,
       "invalid args `code` for command `exit`: invalid value: integer `-2147483649`, expected "
       "i32"},
      {R"({"code":18446744073709551616})", 0,
       "invalid args `code` for command `exit`: invalid type: floating point "
       "`1.8446744073709552e+19`, expected i32"},
      {R"({"code":"7"})", 0,
       "invalid args `code` for command `exit`: invalid type: string \"7\", expected i32"},
      {R"({"code":null})", 0,
       "invalid args `code` for command `exit`: invalid type: null, expected i32"},
      {R"({"code":true})", 0,
       "invalid args `code` for command `exit`: invalid type: boolean `true`, expected i32"},
      {R"({"code":[3]})", 0,
       "invalid args `code` for command `exit`: invalid type: sequence, expected i32"},
      {R"({"code":{}})", 0,
       "invalid args `code` for command `exit`: invalid type: map, expected i32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    RecordingExit exit;
    CallDispatcher dispatcher(program_table(), kKey, nullptr, exit);
    Recorder recorder;
    dispatcher.handle(call("plugin:app|exit", c.payload), recorder.responder());
    if (std::string_view(c.error).empty()) {
      EXPECT_EQ(json_text(recorder.replies), "null");
      // Comparing the whole vector also proves that the exit was requested exactly once.
      EXPECT_EQ(exit.codes, std::vector<int>{c.code});
    } else {
      EXPECT_EQ(error_text(recorder.replies), c.error);
      EXPECT_TRUE(exit.codes.empty());
    }
  }
}

TEST(ExitCommand, BytesPayloadIsAnArgumentError) {
  RecordingExit exit;
  CallDispatcher dispatcher(program_table(), kKey, nullptr, exit);
  Recorder recorder;
  auto incoming = call("plugin:app|exit", "");
  // Swaps the text payload for a bytes payload. It holds no bytes, so the error comes from the
  // payload's kind and not from its content.
  incoming.payload = RawPayload{OwnedBytes::copy_of({})};
  dispatcher.handle(std::move(incoming), recorder.responder());
  EXPECT_EQ(error_text(recorder.replies),
            "invalid args `code` for command `exit`: command exit expected a value for key code "
            "but the IPC call used a bytes payload");
  EXPECT_TRUE(exit.codes.empty());
}

TEST(ExitCommand, EndIsRequestedBeforeTheReply) {
  struct OrderCheck : ExitRequester {
    Recorder* recorder = nullptr;
    // Starts as true so that the test also fails when request_exit is never called.
    bool replied_before = true;
    void request_exit(int) override { replied_before = !recorder->replies.empty(); }
  } exit;
  Recorder recorder;
  // Must be set before the call is handled, since request_exit dereferences it.
  exit.recorder = &recorder;
  CallDispatcher dispatcher(program_table(), kKey, nullptr, exit);
  dispatcher.handle(call("plugin:app|exit", R"({"code":3})"), recorder.responder());
  EXPECT_FALSE(exit.replied_before);
  EXPECT_EQ(json_text(recorder.replies), "null");
}

}  // namespace
}  // namespace talmire::shell::ipc
