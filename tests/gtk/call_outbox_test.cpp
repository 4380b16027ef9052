// The extension's batching of page calls, without the engine: a lone
// call leaves at once, calls made while others are on their way leave
// together once the task ends, within the limits of one message.

#include "shell/platform/gtk/bridge/web_extension/call_outbox.hpp"

#include <gtest/gtest.h>

#include <string>

#include "shell/platform/gtk/bridge/wire/calls_message.hpp"

namespace talmire::shell::gtk::extension {
namespace {

using Next = CallOutbox::Next;

GVariantPtr call() {
  const std::string name = "model_pack_read";
  return GVariantPtr(g_variant_ref_sink(wire::encode_call(
      {std::as_bytes(std::span(name.data(), name.size())), {}, {}, wire::PayloadKind::json, {}})));
}

TEST(CallOutbox, ALoneCallLeavesAtOnceOthersWaitForTheEndOfTheTask) {
  CallOutbox outbox;
  EXPECT_EQ(outbox.add(call(), 10, 1), Next::send_now);
  auto first = outbox.take();
  EXPECT_EQ(first.ids, (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(outbox.in_flight(), 1U);

  // One on its way: the next ones gather, and one flush is planned.
  EXPECT_EQ(outbox.add(call(), 10, 2), Next::flush_later);
  EXPECT_EQ(outbox.add(call(), 10, 3), Next::nothing);
  outbox.flush_started();
  auto second = outbox.take();
  EXPECT_EQ(second.ids, (std::vector<std::uint64_t>{2, 3}));
  EXPECT_TRUE(outbox.empty());
  EXPECT_EQ(outbox.in_flight(), 3U);  // calls, not messages
  EXPECT_EQ(outbox.bytes_in_flight(), 30U);
  EXPECT_TRUE(outbox.take().calls.empty());  // nothing left: no message
  EXPECT_EQ(outbox.in_flight(), 3U);

  outbox.reply_came(first);
  outbox.reply_came(second);
  outbox.reply_came(first);  // one too many changes nothing
  EXPECT_EQ(outbox.in_flight(), 0U);
  EXPECT_EQ(outbox.bytes_in_flight(), 0U);
  EXPECT_EQ(outbox.add(call(), 10, 4), Next::send_now);
}

TEST(CallOutbox, MessagesStayWithinTheCallAndByteLimits) {
  CallOutbox outbox;
  outbox.add(call(), 1, 0);
  outbox.take();  // on its way
  const std::size_t half = wire::kMaxCallBytes / 2;
  std::uint64_t id = 1;
  for (std::size_t i = 0; i < wire::kMaxCallsPerMessage + 5; ++i) outbox.add(call(), 1, id++);
  outbox.add(call(), half, id++);
  outbox.add(call(), half, id++);
  outbox.add(call(), 1, id++);
  outbox.flush_started();
  std::vector<std::size_t> sizes;
  while (!outbox.empty()) sizes.push_back(outbox.take().ids.size());
  // 64 small ones; 5 small and a half; a half and a small one.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{wire::kMaxCallsPerMessage, 6, 2}));
}

TEST(CallOutbox, CallsBeyondTheCapInFlightWaitForReplies) {
  CallOutbox outbox;
  outbox.add(call(), 1, 0);
  outbox.take();
  std::uint64_t id = 1;
  for (std::size_t i = 0; i < 2 * wire::kMaxCallsInFlight; ++i) outbox.add(call(), 1, id++);
  outbox.flush_started();
  std::size_t sent = 1;
  while (outbox.can_send()) sent += outbox.take().ids.size();
  EXPECT_EQ(sent, wire::kMaxCallsInFlight);
  EXPECT_EQ(outbox.in_flight(), wire::kMaxCallsInFlight);
  EXPECT_FALSE(outbox.empty());
  EXPECT_TRUE(outbox.take().calls.empty());
  // A call made now only waits: the next reply sends it.
  EXPECT_EQ(outbox.add(call(), 1, id++), Next::nothing);
  outbox.reply_came({{}, {1, 2, 3}, {1, 1, 1}});
  ASSERT_TRUE(outbox.can_send());
  EXPECT_EQ(outbox.take().ids.size(), 3U);
  EXPECT_EQ(outbox.in_flight(), wire::kMaxCallsInFlight);
}

TEST(CallOutbox, CallsBeyondTheBytesInFlightWaitForReplies) {
  CallOutbox outbox;
  const std::size_t quarter = wire::kMaxCallBytesInFlight / 4;
  outbox.add(call(), quarter, 0);
  const auto first = outbox.take();
  std::uint64_t id = 1;
  for (int i = 0; i < 4; ++i) outbox.add(call(), quarter, id++);
  outbox.flush_started();
  // Three more fit beside the first, in messages of a full message's bytes.
  std::size_t sent = 0;
  while (outbox.can_send()) sent += outbox.take().ids.size();
  EXPECT_EQ(sent, 3U);
  EXPECT_EQ(outbox.bytes_in_flight(), wire::kMaxCallBytesInFlight);
  EXPECT_TRUE(outbox.take().calls.empty());
  EXPECT_EQ(outbox.add(call(), 1, id++), Next::nothing);
  // The first one's reply makes room for the one that waited, not for two.
  outbox.reply_came(first);
  ASSERT_TRUE(outbox.can_send());
  EXPECT_EQ(outbox.take().ids, (std::vector<std::uint64_t>{4}));
  EXPECT_FALSE(outbox.can_send());
}

TEST(CallOutbox, DroppingGivesBackTheIdsThatDidNotLeave) {
  CallOutbox outbox;
  outbox.add(call(), 1, 7);
  outbox.take();
  outbox.add(call(), 1, 8);
  outbox.add(call(), 1, 9);
  EXPECT_EQ(outbox.drop_all(), (std::vector<std::uint64_t>{8, 9}));
  EXPECT_TRUE(outbox.empty());
}

}  // namespace
}  // namespace talmire::shell::gtk::extension
