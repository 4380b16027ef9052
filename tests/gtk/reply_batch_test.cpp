// Raw replies that go inline in the replies message go without a copy: the
// message's bytes are the very bytes the command wrote.

#include "shell/platform/gtk/bridge/host/reply_batch.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "shell/platform/gtk/bridge/host/reply_channel.hpp"
#include "shell/platform/gtk/bridge/wire/replies_message.hpp"

namespace talmire::shell::gtk {
namespace {

// Inline raw replies are the small ones, and those below the reply-file
// threshold for a page that has no arena.
struct InlineCase {
  const char* name;
  OwnedBytes (*make)(std::size_t size);
  std::size_t size;
  bool with_arena;  // an arena the bytes do not live in
};

const InlineCase kInlineCases[] = {
    {"small heap bytes, another arena", &OwnedBytes::heap, kInlineReplyLimit - 1, true},
    {"heap bytes under the file threshold, no arena", &OwnedBytes::heap, kReplyFileThreshold - 1,
     false},
};

TEST(ReplyBatch, InlineRawRepliesGoWithoutACopy) {
  for (const InlineCase& c : kInlineCases) {
    SCOPED_TRACE(c.name);
    OwnedBytes bytes = c.make(c.size);
    ASSERT_TRUE(bytes.valid());
    ASSERT_EQ(bytes.size(), c.size);
    std::memset(bytes.writable().data(), 0x5a, c.size);
    const std::byte* written = bytes.view().data();

    std::shared_ptr<ReplyArena> arena;
    if (c.with_arena) {
      auto made = ReplyArena::create(c.size * 64);
      ASSERT_TRUE(made.has_value());
      arena = std::move(*made);
    }
    std::vector<std::optional<Reply>> replies;
    replies.emplace_back(RawReply{std::move(bytes)});
    const ReplyParts parts = build_replies(std::move(replies), {}, arena.get(), 0);

    const auto decoded = wire::decode_replies(wire::kRepliesMessage, parts.params.get());
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->size(), 1U);
    const wire::ReplyEntry entry = decoded->at(0);
    EXPECT_EQ(entry.kind, wire::ReplyKind::raw);
    ASSERT_EQ(entry.bytes.size(), c.size);
    EXPECT_EQ(entry.bytes.data(), written);
    EXPECT_EQ(entry.bytes[c.size - 1], std::byte{0x5a});
    EXPECT_FALSE(parts.fds);
  }
}

}  // namespace
}  // namespace talmire::shell::gtk
