// The extension settling page promises from a replies message, in a
// real script context: every call gets its own reply, and a reply that
// cannot be read, mapped or held rejects its call with a fixed reason.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gio/gunixfdlist.h>
#include <unistd.h>
#include "support/object_leaks.hpp"

#include "shell/platform/gtk/bridge/web_extension/settle_reply.hpp"
#include "shell/platform/gtk/bridge/wire/memory_file.hpp"
#include "shell/platform/gtk/bridge/wire/replies_message.hpp"
#include "shell/platform/gtk/bridge/wire/variant_bytes.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk::extension {
namespace {

using test_support::watched;
using wire::ReplyKind;

struct Entry {
  ReplyKind kind;
  std::string bytes;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
};

GVariantPtr replies(const std::vector<Entry>& entries, std::uint64_t arena_id = 0,
                    std::int32_t arena_fd = -1) {
  wire::RepliesEncoder encoder;
  for (const auto& e : entries) encoder.add(e.kind, wire::byte_array(e.bytes), e.a, e.b);
  return encoder.finish(arena_id, arena_fd);
}

class Settle : public test_support::GObjectTest {
 protected:
  void SetUp() override {
    const GObjectPtr<JSCValue> ignored(watched(jsc_context_evaluate(context_.get(), R"(
      var out = [];
      const shown = (v) => (v instanceof ArrayBuffer ? Array.from(new Uint8Array(v)) : v);
      function ok(v) { out.push({ ok: true, v: shown(v) }); }
      function no(v) { out.push({ ok: false, v: shown(v) }); }
    )",
                                                                    -1)));
  }

  // Settles `count` new calls with `message`; what the page saw, as JSON.
  std::string settle(std::size_t count, WebKitUserMessage* message) {
    std::vector<std::uint64_t> ids;
    for (std::size_t i = 0; i < count; ++i) {
      ids.push_back(channel_.pending.add(
          PendingCall{GObjectPtr<JSCValue>(watched(jsc_context_get_value(context_.get(), "ok"))),
                      GObjectPtr<JSCValue>(watched(jsc_context_get_value(context_.get(), "no")))}));
    }
    settle_replies(channel_, ids, message);
    EXPECT_EQ(channel_.pending.size(), 0U) << "a call was left waiting";
    const GObjectPtr<JSCValue> seen(
        watched(jsc_context_evaluate(context_.get(), "JSON.stringify(out.splice(0))", -1)));
    const GCharPtr text(jsc_value_to_string(seen.get()));
    return text.get();
  }

  static GObjectPtr<WebKitUserMessage> message(const char* name, const GVariantPtr& params) {
    return message(name, params.get());
  }
  static GObjectPtr<WebKitUserMessage> message(const char* name, GVariant* params) {
    return GObjectPtr<WebKitUserMessage>(
        watched(g_object_ref_sink(webkit_user_message_new(name, params))));
  }

  GObjectPtr<JSCContext> context_{watched(jsc_context_new())};
  PageChannel channel_;
};

TEST_F(Settle, EachCallGetsItsOwnReplyInOrder) {
  const auto reply =
      message(wire::kRepliesMessage, replies({{ReplyKind::json, "[1]"},
                                              {ReplyKind::error, "\"nope\""},
                                              {ReplyKind::raw, std::string("\x01\x02\x03", 3)},
                                              {ReplyKind::raw, ""},
                                              {ReplyKind::none, ""}}));
  EXPECT_EQ(settle(5, reply.get()),
            R"([{"ok":true,"v":[1]},{"ok":false,"v":"nope"},{"ok":true,"v":[1,2,3]},)"
            R"({"ok":true,"v":[]}])");
}

TEST_F(Settle, RepliesThatCannotBeReadOrMappedRejectWithAFixedReason) {
  const std::string malformed = std::string(R"({"ok":false,"v":")") + wire::kReplyMalformed + "\"}";
  const std::string unmappable =
      std::string(R"({"ok":false,"v":")") + wire::kReplyUnmappable + "\"}";
  const auto reply =
      message(wire::kRepliesMessage, replies({{ReplyKind::json, "{not json"},
                                              {ReplyKind::json, std::string("1\0 2", 4)},
                                              {ReplyKind::raw_file, "", 0, 100},
                                              {ReplyKind::raw_arena, "", 0, 100},
                                              {static_cast<ReplyKind>(42), ""}}));
  EXPECT_EQ(settle(5, reply.get()), "[" + malformed + "," + malformed + "," + unmappable + "," +
                                        unmappable + "," + malformed + "]");
}

TEST_F(Settle, AMessageOfTheWrongShapeRejectsEveryCall) {
  const std::string malformed = std::string(R"({"ok":false,"v":")") + wire::kReplyMalformed + "\"}";
  const auto wrong_name = message("talmire.other", replies({{ReplyKind::json, "1"}}));
  EXPECT_EQ(settle(1, wrong_name.get()), "[" + malformed + "]");
  const auto wrong_type = message(wire::kRepliesMessage, g_variant_new("(s)", "x"));
  EXPECT_EQ(settle(1, wrong_type.get()), "[" + malformed + "]");
  const auto too_few = message(wire::kRepliesMessage, replies({{ReplyKind::json, "1"}}));
  EXPECT_EQ(settle(2, too_few.get()), "[" + malformed + "," + malformed + "]");
}

TEST_F(Settle, NoReplyAtAllRejectsEveryCallWithAFixedReason) {
  const std::string never = std::string(R"({"ok":false,"v":")") + wire::kReplyNeverCame + "\"}";
  EXPECT_EQ(settle(2, nullptr), "[" + never + "," + never + "]");
}

TEST_F(Settle, AnArenaThatCannotBeMappedIsSaidInTheNextMessage) {
  // Not sealed: the extension refuses to map it.
  auto file = wire::create_memory_file("not-an-arena", 4096);
  ASSERT_TRUE(file.has_value());
  const GObjectPtr<GUnixFDList> fds(test_support::watched(g_unix_fd_list_new()));
  ASSERT_EQ(g_unix_fd_list_append(fds.get(), file->get(), nullptr), 0);
  const auto reply =
      GObjectPtr<WebKitUserMessage>(watched(g_object_ref_sink(webkit_user_message_new_with_fd_list(
          wire::kRepliesMessage, replies({{ReplyKind::raw_arena, "", 0, 10}}, 7, 0).get(),
          fds.get()))));
  const std::string unmappable =
      std::string(R"({"ok":false,"v":")") + wire::kReplyUnmappable + "\"}";
  EXPECT_EQ(settle(1, reply.get()), "[" + unmappable + "]");
  EXPECT_EQ(channel_.unmappable_arena_id, 7U);
  EXPECT_FALSE(channel_.arena.has_value());
  EXPECT_TRUE(channel_.releases.empty());
}

}  // namespace
}  // namespace talmire::shell::gtk::extension
