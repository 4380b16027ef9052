// The host's side of the calls and replies messages, driven the way the
// web-process extension drives it: batches in, one answer per call out,
// raw bytes through the page's arena or a sealed file.

#include <dirent.h>
#include <gio/gunixfdlist.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "object_leaks.hpp"
#include "shell/platform/gtk/bridge/call_batch.hpp"
#include "shell/platform/gtk/bridge/call_handling.hpp"
#include "shell/platform/gtk/bridge/variant_bytes.hpp"
#include "shell/platform/gtk/bridge/wire_format.hpp"
#include "shell/platform/gtk/glib_ptr.hpp"
#include "shell/platform/gtk/web_extension/shared_view.hpp"

namespace talmire::shell::gtk {
namespace {

using bridge::byte_array;

struct SentCall {
  std::string name;
  std::string payload = "{}";
  wire::PayloadKind kind = wire::PayloadKind::json;
};

GVariantPtr calls_message(std::uint64_t token, std::uint64_t arena_id,
                          const std::vector<std::uint64_t>& releases,
                          const std::vector<SentCall>& calls) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(ayayayyay)"));
  for (const auto& call : calls) {
    g_variant_builder_add(&list, "(@ay@ay@ayy@ay)", byte_array(call.name), byte_array("key"),
                          byte_array("https://play.talmire.example/play/"),
                          static_cast<guchar>(call.kind), byte_array(call.payload));
  }
  GVariant* released = g_variant_new_fixed_array(G_VARIANT_TYPE_UINT64, releases.data(),
                                                 releases.size(), sizeof(std::uint64_t));
  return GVariantPtr(g_variant_ref_sink(g_variant_new("(tt@at@a(ayayayyay))", token, arena_id,
                                                      released, g_variant_builder_end(&list))));
}

struct Answer {
  wire::ReplyKind kind;
  std::string bytes;
  std::uint64_t a;
  std::uint64_t b;
};
struct Answers {
  std::uint64_t arena_id = 0;
  std::int32_t arena_fd = -1;
  std::vector<Answer> entries;
  GObjectPtr<GUnixFDList> fds;
};

Answers decode(ReplyParts parts) {
  EXPECT_TRUE(g_variant_is_of_type(parts.params.get(), G_VARIANT_TYPE(wire::kRepliesType)));
  Answers answers;
  GVariantIter* iter = nullptr;
  g_variant_get(parts.params.get(), "(tia(yaytt))", &answers.arena_id, &answers.arena_fd, &iter);
  guchar kind = 0;
  GVariant* data = nullptr;
  guint64 a = 0;
  guint64 b = 0;
  while (g_variant_iter_next(iter, "(y@aytt)", &kind, &data, &a, &b)) {
    const auto text = bridge::bytes_of(data);
    answers.entries.push_back({static_cast<wire::ReplyKind>(kind),
                               std::string(reinterpret_cast<const char*>(text.data()), text.size()),
                               a, b});
    g_variant_unref(data);
  }
  g_variant_iter_free(iter);
  answers.fds = std::move(parts.fds);
  if (answers.fds) test_support::watch_object(answers.fds.get());
  return answers;
}

// A sink that answers by the command name: "json", "error:<text>",
// "raw:<size>" (bytes of the value 7), "drop".
void answer(IncomingCall call, Responder responder) {
  const std::string& name = call.name;
  if (name == "json") {
    responder.json("[1]");
  } else if (name.starts_with("error:")) {
    responder.error(name.substr(6));
  } else if (name.starts_with("raw:")) {
    OwnedBytes out = responder.allocator()(std::stoul(name.substr(4)));
    std::ranges::fill(out.writable(), std::byte{7});
    responder.raw(std::move(out));
  }
}

struct Host {
  ReplyChannel channel{1024 * 1024};
  std::vector<std::string> seen;  // names of the calls that reached the shell

  Answers send(std::uint64_t token, std::uint64_t arena_id, const std::vector<SentCall>& calls,
               const std::vector<std::uint64_t>& releases = {}) {
    std::optional<ReplyParts> sent;
    const auto message = calls_message(token, arena_id, releases, calls);
    const CallOrigin origin{"main", "main", "https://play.talmire.example/play/"};
    const bool ours = handle_calls_message(
        wire::kCallsMessage, message.get(), origin, channel,
        [&](IncomingCall call, Responder responder) {
          seen.push_back(call.name);
          answer(std::move(call), std::move(responder));
        },
        [&](ReplyParts parts) { sent = std::move(parts); });
    EXPECT_TRUE(ours);
    EXPECT_TRUE(sent.has_value());
    return sent ? decode(std::move(*sent)) : Answers{};
  }
};

// The descriptor lists the host hands out must not outlive the test.
using CallMessages = test_support::GObjectTest;

TEST_F(CallMessages, EveryCallOfABatchGetsItsOwnAnswerInOrder) {
  Host host;
  const auto answers =
      host.send(1, 0, {{"json"}, {"error:nope"}, {"drop"}, {"raw:10"}, {"raw:5000"}, {"raw:0"}});
  ASSERT_EQ(answers.entries.size(), 6U);
  EXPECT_EQ(answers.entries[0].kind, wire::ReplyKind::json);
  EXPECT_EQ(answers.entries[0].bytes, "[1]");
  EXPECT_EQ(answers.entries[1].kind, wire::ReplyKind::error);
  EXPECT_EQ(answers.entries[1].bytes, "\"nope\"");
  EXPECT_EQ(answers.entries[2].kind, wire::ReplyKind::none);
  EXPECT_EQ(answers.entries[3].kind, wire::ReplyKind::raw);  // small: inline
  EXPECT_EQ(answers.entries[3].bytes, std::string(10, '\7'));
  EXPECT_EQ(answers.entries[4].kind, wire::ReplyKind::raw_arena);
  EXPECT_EQ(answers.entries[4].b, 5000U);
  EXPECT_EQ(answers.entries[5].kind, wire::ReplyKind::raw);
  EXPECT_EQ(answers.entries[5].bytes, "");
  // The page did not map the arena yet: its descriptor goes along, read-only.
  EXPECT_EQ(answers.arena_id, host.channel.arena()->id());
  ASSERT_GE(answers.arena_fd, 0);
  auto view = extension::SharedView::map_arena(answers.fds.get(), answers.arena_fd);
  ASSERT_TRUE(view.has_value());
  const auto slot = view->slice(answers.entries[4].a, answers.entries[4].b);
  ASSERT_TRUE(slot.has_value());
  EXPECT_TRUE(std::ranges::all_of(*slot, [](std::byte b) { return b == std::byte{7}; }));

  // Once the page maps it, the descriptor stays home.
  const auto again = host.send(1, answers.arena_id, {{"raw:5000"}});
  EXPECT_EQ(again.arena_fd, -1);
  EXPECT_FALSE(again.fds);
}

TEST_F(CallMessages, ReleasedSlotsComeBackAndANewPageGetsANewArena) {
  Host host;
  const auto first = host.send(1, 0, {{"raw:600000"}});
  const auto& arena = host.channel.arena();
  ASSERT_TRUE(arena);
  const std::size_t all = arena->capacity();
  EXPECT_LT(arena->free_bytes(), all);
  // Releases for another arena, or for slots not held, change nothing.
  host.send(1, first.arena_id + 1, {}, {first.entries[0].a});
  host.send(1, first.arena_id, {}, {first.entries[0].a + 64, 1U << 30});
  EXPECT_LT(arena->free_bytes(), all);
  host.send(1, first.arena_id, {}, {first.entries[0].a});
  EXPECT_EQ(arena->free_bytes(), all);

  // A new page token (a new web process): a new arena; the old one's slots
  // go with it.
  const auto held = host.send(1, first.arena_id, {{"raw:600000"}});
  const std::uint64_t old_id = host.channel.arena()->id();
  const auto fresh = host.send(2, 0, {{"raw:5000"}});
  EXPECT_NE(fresh.arena_id, old_id);
  EXPECT_GE(fresh.arena_fd, 0);
  EXPECT_EQ(host.channel.arena()->held_slots(), 1U);
  (void)held;
}

TEST_F(CallMessages, WithoutRoomInTheArenaLargeRepliesGoInSealedFilesSmallOnesInline) {
  Host host;
  // 1 MiB arena: the first 600 kB fit, the next ones do not.
  const auto answers = host.send(1, 0, {{"raw:600000"}, {"raw:600000"}, {"raw:60000"}});
  ASSERT_EQ(answers.entries.size(), 3U);
  EXPECT_EQ(answers.entries[0].kind, wire::ReplyKind::raw_arena);
  EXPECT_EQ(answers.entries[1].kind, wire::ReplyKind::raw_file);
  EXPECT_EQ(answers.entries[2].kind, wire::ReplyKind::raw_arena);
  const auto file = extension::SharedView::map_reply_file(
      answers.fds.get(), static_cast<std::int32_t>(answers.entries[1].a), answers.entries[1].b);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->bytes().size(), 600000U);

  // About 388 kB left: too little for 500 kB, enough for 300 kB and 60 kB,
  // and then too little for 40 kB, which is below the file threshold.
  const auto full = host.send(1, answers.arena_id,
                              {{"raw:500000"}, {"raw:300000"}, {"raw:60000"}, {"raw:40000"}});
  ASSERT_EQ(full.entries.size(), 4U);
  EXPECT_EQ(full.entries[0].kind, wire::ReplyKind::raw_file);
  EXPECT_EQ(full.entries[1].kind, wire::ReplyKind::raw_arena);
  EXPECT_EQ(full.entries[2].kind, wire::ReplyKind::raw_arena);
  EXPECT_EQ(full.entries[3].kind, wire::ReplyKind::raw);
  EXPECT_EQ(full.entries[3].bytes, std::string(40000, '\7'));
}

TEST_F(CallMessages, NamesTravelWholeAndBadTextNeverThrows) {
  Host host;
  const std::string with_nul("plugin:app|exit\0x", 17);
  const auto answers = host.send(1, 0, {{with_nul}, {"error:bad \xff\xfe byte"}});
  ASSERT_EQ(host.seen.size(), 2U);
  EXPECT_EQ(host.seen[0], with_nul);
  ASSERT_EQ(answers.entries.size(), 2U);
  // Written as valid JSON with the bad bytes replaced.
  EXPECT_EQ(answers.entries[1].kind, wire::ReplyKind::error);
  EXPECT_EQ(answers.entries[1].bytes, "\"bad \xef\xbf\xbd\xef\xbf\xbd byte\"");
}

TEST_F(CallMessages, OversizedAndMalformedCallsAreAnsweredWithoutReachingTheShell) {
  Host host;
  SentCall unknown_kind{"json"};
  unknown_kind.kind = static_cast<wire::PayloadKind>(9);
  SentCall huge{"json"};
  huge.payload.assign(wire::kMaxCallBytes, 'x');
  const auto answers = host.send(1, 0, {unknown_kind, huge, {"json"}});
  ASSERT_EQ(answers.entries.size(), 3U);
  EXPECT_EQ(answers.entries[0].bytes, std::string("\"") + wire::kMalformedCall + "\"");
  EXPECT_EQ(answers.entries[1].bytes, std::string("\"") + wire::kCallTooLarge + "\"");
  EXPECT_EQ(answers.entries[2].kind, wire::ReplyKind::json);
  EXPECT_EQ(host.seen.size(), 1U);
}

TEST_F(CallMessages, CallsBeyondWhatOneMessageMayCarryAreRefusedUnread) {
  Host host;
  const std::vector<SentCall> calls(wire::kMaxCallsPerMessage + 3, SentCall{"json"});
  const auto answers = host.send(1, 0, calls);
  ASSERT_EQ(answers.entries.size(), calls.size());
  EXPECT_EQ(host.seen.size(), wire::kMaxCallsPerMessage);
  EXPECT_EQ(answers.entries.back().bytes, std::string("\"") + wire::kMalformedCall + "\"");
}

TEST_F(CallMessages, OtherMessagesAndShapesAreNotCalls) {
  const auto good = calls_message(1, 0, {}, {{"json"}});
  EXPECT_FALSE(read_call_batch("talmire.other", good.get()));
  EXPECT_FALSE(read_call_batch(wire::kCallsMessage, nullptr));
  const GVariantPtr wrong(g_variant_ref_sink(g_variant_new("(ss)", "a", "b")));
  EXPECT_FALSE(read_call_batch(wire::kCallsMessage, wrong.get()));
  EXPECT_TRUE(read_call_batch(wire::kCallsMessage, good.get()));
}

std::size_t open_descriptors() {
  std::size_t count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count;
}

TEST_F(CallMessages, NoDescriptorOutlivesTheAnswersThatCarriedIt) {
  const std::size_t before = open_descriptors();
  {
    Host host;
    for (int round = 0; round < 3; ++round) {
      auto answers = host.send(1, 0, {{"raw:700000"}, {"raw:700000"}, {"raw:700000"}});
      EXPECT_GT(open_descriptors(), before);
    }
  }
  EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
}  // namespace talmire::shell::gtk
