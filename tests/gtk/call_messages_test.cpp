// The host's side of the calls and replies messages, driven the way the
// web-process extension drives it: batches in, one answer per call out,
// raw bytes through the page's arena or a sealed file.

#include <dirent.h>
#include <gio/gunixfdlist.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <ranges>
#include <string>
#include <vector>

#include "bridge_host.hpp"
#include "shell/core/in_place.hpp"
#include "shell/core/worker_pool.hpp"
#include "shell/platform/gtk/bridge/host/call_handling.hpp"
#include "shell/platform/gtk/bridge/web_extension/shared_view.hpp"
#include "shell/platform/gtk/bridge/wire/calls_message.hpp"
#include "shell/platform/gtk/bridge/wire/replies_message.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"
#include "support/object_leaks.hpp"
#include "thread_waits.hpp"

namespace talmire::shell::gtk {
namespace {

// A key of the run's length (the wire checks only that).
const std::string kKey(wire::kKeyBytes, 'k');
constexpr std::string_view kPage = "https://play.talmire.example/play/";

struct SentCall {
  std::string name;
  std::string payload = "{}";
  wire::PayloadKind kind = wire::PayloadKind::json;
  std::string key = kKey;
  std::string document = std::string(kPage);
};

GVariantPtr calls_message(std::uint64_t arena_id, const std::vector<std::uint64_t>& releases,
                          const std::vector<SentCall>& calls,
                          std::uint64_t unmappable_arena_id = 0) {
  std::vector<test_support::TextCall> text_calls;
  for (const auto& call : calls) {
    text_calls.push_back({call.name, call.key, call.document, call.kind, call.payload});
  }
  return GVariantPtr(g_variant_ref_sink(
      test_support::encode_calls({arena_id, unmappable_arena_id, releases}, text_calls)));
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
  const auto replies = wire::decode_replies(wire::kRepliesMessage, parts.params.get());
  EXPECT_TRUE(replies.has_value());
  Answers answers;
  if (!replies) return answers;
  answers.arena_id = replies->arena_id;
  answers.arena_fd = replies->arena_fd_index;
  for (std::size_t i = 0; i < replies->size(); ++i) {
    const auto entry = replies->at(i);
    answers.entries.push_back(
        {entry.kind,
         std::string(reinterpret_cast<const char*>(entry.bytes.data()), entry.bytes.size()),
         entry.a, entry.b});
  }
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
  explicit Host(std::size_t file_budget = kReplyFileBudget) : channel(1024 * 1024, file_budget) {}
  std::vector<std::string> seen;       // names of the calls that reached the shell
  std::vector<std::uint64_t> batches;  // and the batch each came in

  // What handling `message` came to, and the answers if any were sent.
  CallsOutcome deliver(GVariant* message, std::optional<Answers>& answers) {
    const CallOrigin origin{"main", "main", "https://play.talmire.example/play/"};
    auto delivered = test_support::deliver(message, origin, channel,
                                           [&](IncomingCall call, Responder responder) {
                                             seen.push_back(call.name);
                                             batches.push_back(call.batch);
                                             answer(std::move(call), std::move(responder));
                                           });
    EXPECT_LE(delivered.sent.size(), 1U);
    if (!delivered.sent.empty()) answers = decode(std::move(delivered.sent.back()));
    return delivered.outcome;
  }

  Answers send(std::uint64_t arena_id, const std::vector<SentCall>& calls,
               const std::vector<std::uint64_t>& releases = {},
               std::uint64_t unmappable_arena_id = 0) {
    const auto message = calls_message(arena_id, releases, calls, unmappable_arena_id);
    std::optional<Answers> answers;
    EXPECT_EQ(deliver(message.get(), answers), CallsOutcome::handled);
    EXPECT_TRUE(answers.has_value());
    return answers ? std::move(*answers) : Answers{};
  }
};

// The descriptor lists the host hands out must not outlive the test.
using CallMessages = test_support::GObjectTest;

TEST_F(CallMessages, EveryCallOfABatchGetsItsOwnAnswerInOrder) {
  Host host;
  const auto answers =
      host.send(0, {{"json"}, {"error:nope"}, {"drop"}, {"raw:10"}, {"raw:5000"}, {"raw:0"}});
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
  const auto again = host.send(answers.arena_id, {{"raw:5000"}});
  EXPECT_EQ(again.arena_fd, -1);
  EXPECT_FALSE(again.fds);
  // The calls of one message arrive as one batch, the next message's as
  // another (the shell bounds what a batch runs on the main thread).
  ASSERT_EQ(host.batches.size(), 7U);
  EXPECT_NE(host.batches[0], 0U);
  EXPECT_TRUE(std::ranges::all_of(host.batches | std::views::take(6),
                                  [&](std::uint64_t b) { return b == host.batches[0]; }));
  EXPECT_NE(host.batches[6], host.batches[0]);
}

TEST_F(CallMessages, ReleasedSlotsComeBackAndTheArenaFollowsWhatTheViewShows) {
  Host host;
  const auto first = host.send(0, {{"raw:600000"}});
  const auto arena = host.channel.arena();
  ASSERT_TRUE(arena);
  const std::size_t all = arena->capacity();
  EXPECT_LT(arena->free_bytes(), all);
  // Releases for another arena, or for slots not held, change nothing.
  host.send(first.arena_id + 1, {}, {first.entries[0].a});
  host.send(first.arena_id, {}, {first.entries[0].a + 64});
  host.send(first.arena_id, {}, {1U << 30});
  EXPECT_LT(arena->free_bytes(), all);
  host.send(first.arena_id, {}, {first.entries[0].a});
  EXPECT_EQ(arena->free_bytes(), all);

  // A new document: the arena retires while the page holds a slot of it,
  // and the next raw reply comes from a new one. Whatever the page says
  // changes none of this.
  const auto held = host.send(first.arena_id, {{"raw:600000"}});
  host.channel.renew();
  EXPECT_EQ(host.channel.retiring(), arena);
  const auto fresh = host.send(first.arena_id, {{"raw:5000"}});
  ASSERT_TRUE(host.channel.arena());
  EXPECT_NE(fresh.arena_id, arena->id());
  EXPECT_GE(fresh.arena_fd, 0);
  // Its last slot back, the retiring arena goes.
  host.send(arena->id(), {}, {held.entries[0].a});
  EXPECT_FALSE(host.channel.retiring());
  EXPECT_EQ(arena->held_slots(), 0U);

  // Renewed twice with slots held: still one live arena and one retiring.
  const auto second = host.channel.arena();
  host.channel.renew();
  host.send(fresh.arena_id, {{"raw:5000"}});
  host.channel.renew();
  EXPECT_NE(host.channel.retiring(), second);
  EXPECT_FALSE(host.channel.arena());  // made on the next raw reply

  // The web process is gone: every arena with it.
  host.channel.reset();
  EXPECT_FALSE(host.channel.retiring());
  EXPECT_FALSE(host.channel.arena());
}

TEST_F(CallMessages, AnArenaThePageCannotMapIsNotUsedAgainForIt) {
  Host host;
  const auto first = host.send(0, {{"raw:5000"}});
  ASSERT_EQ(first.entries[0].kind, wire::ReplyKind::raw_arena);
  const auto arena = host.channel.arena();
  const auto after = host.send(0, {{"raw:5000"}, {"raw:70000"}}, {}, first.arena_id);
  EXPECT_EQ(after.arena_id, 0U);
  EXPECT_EQ(after.entries[0].kind, wire::ReplyKind::raw);
  EXPECT_EQ(after.entries[1].kind, wire::ReplyKind::raw_file);
  EXPECT_FALSE(host.channel.arena());
  // The next document may try an arena again.
  host.channel.renew();
  EXPECT_EQ(host.send(0, {{"raw:5000"}}).entries[0].kind, wire::ReplyKind::raw_arena);
}

TEST_F(CallMessages, WithoutRoomInTheArenaLargeRepliesGoInSealedFilesOrWaitForRoom) {
  Host host;
  // 1 MiB arena: the first 600 kB fit, the next ones do not.
  const auto answers = host.send(0, {{"raw:600000"}, {"raw:600000"}, {"raw:60000"}});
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
  const auto full =
      host.send(answers.arena_id, {{"raw:500000"}, {"raw:300000"}, {"raw:60000"}, {"raw:40000"}});
  ASSERT_EQ(full.entries.size(), 4U);
  EXPECT_EQ(full.entries[0].kind, wire::ReplyKind::raw_file);
  EXPECT_EQ(full.entries[1].kind, wire::ReplyKind::raw_arena);
  EXPECT_EQ(full.entries[2].kind, wire::ReplyKind::raw_arena);
  // Not inline: it could fit once the page gives slots back, so the page
  // sends it again then.
  EXPECT_EQ(full.entries[3].kind, wire::ReplyKind::again);
  EXPECT_EQ(full.entries[3].bytes, "");
  // Small bytes go inline whatever the room.
  EXPECT_EQ(host.send(answers.arena_id, {{"raw:100"}}).entries[0].kind, wire::ReplyKind::raw);
}

// The page may keep every reply file it is sent: what was sent counts
// until the web process ends, whatever the page does; a file never sent
// counts no more.
TEST_F(CallMessages, ReplyFilesCountForTheWebProcesssLife) {
  Host host(1'000'000);
  // The arena takes the first; one file fits the budget, the next waits for
  // room in the arena (never inline).
  const auto first = host.send(0, {{"raw:600000"}, {"raw:600000"}, {"raw:600000"}});
  ASSERT_EQ(first.entries.size(), 3U);
  EXPECT_EQ(first.entries[0].kind, wire::ReplyKind::raw_arena);
  EXPECT_EQ(first.entries[1].kind, wire::ReplyKind::raw_file);
  EXPECT_EQ(first.entries[2].kind, wire::ReplyKind::again);
  EXPECT_EQ(host.channel.files()->taken(), 600000U);
  // Its slot back, the arena has room again; the file's bytes stay taken.
  const auto after =
      host.send(first.arena_id, {{"raw:600000"}, {"raw:600000"}}, {first.entries[0].a});
  ASSERT_EQ(after.entries.size(), 2U);
  EXPECT_EQ(after.entries[0].kind, wire::ReplyKind::raw_arena);
  EXPECT_EQ(after.entries[1].kind, wire::ReplyKind::again);
  EXPECT_EQ(host.channel.files()->taken(), 600000U);
  // A file made and dropped unsent (its page went) gives its bytes back.
  host.channel.renew();
  const std::size_t before = host.channel.files()->taken();
  {
    ReplyChannel other(1024, 1'000'000);
    const ByteAllocator allocate = other.allocator({});
    OwnedBytes unsent = allocate(300000);
    ASSERT_TRUE(unsent.valid());
    EXPECT_EQ(other.files()->taken(), 300000U);
    unsent = OwnedBytes();
    EXPECT_EQ(other.files()->taken(), 0U);
  }
  EXPECT_EQ(host.channel.files()->taken(), before);
  // A new web process holds none.
  host.channel.reset();
  EXPECT_EQ(host.channel.files()->taken(), 0U);
}

// A call run in place on the main thread never makes the arena (nor waits
// for its maker): its bytes take the arena once it is there, else the heap.
TEST_F(CallMessages, ACallRunInPlaceNeverMakesTheArena) {
  ReplyChannel channel(1024 * 1024);
  const ByteAllocator allocate = channel.allocator({});
  {
    const InPlace in_place;
    const OwnedBytes bytes = allocate(5000);
    ASSERT_TRUE(bytes.valid());
    EXPECT_FALSE(channel.arena());
  }
  const OwnedBytes made = allocate(5000);
  ASSERT_TRUE(channel.arena());
  const InPlace in_place;
  const OwnedBytes bytes = allocate(5000);
  EXPECT_TRUE(channel.arena()->hand_over(bytes));
}

TEST_F(CallMessages, NamesTravelWholeAndBadTextNeverThrows) {
  Host host;
  const std::string with_nul("plugin:app|exit\0x", 17);
  const auto answers = host.send(0, {{with_nul}, {"error:bad \xff\xfe byte"}});
  ASSERT_EQ(host.seen.size(), 2U);
  EXPECT_EQ(host.seen[0], with_nul);
  ASSERT_EQ(answers.entries.size(), 2U);
  // Written as valid JSON with the bad bytes replaced.
  EXPECT_EQ(answers.entries[1].kind, wire::ReplyKind::error);
  EXPECT_EQ(answers.entries[1].bytes, "\"bad \xef\xbf\xbd\xef\xbf\xbd byte\"");
}

TEST_F(CallMessages, AMessageThatBreaksTheProtocolIsRefusedWholeAndUnread) {
  SentCall unknown_kind{"json"};
  unknown_kind.kind = static_cast<wire::PayloadKind>(9);
  // Each field has its own limit; the extension refuses such a call itself.
  SentCall long_name{std::string(wire::kMaxNameBytes + 1, 'n')};
  SentCall short_key{"json"};
  short_key.key.pop_back();
  SentCall long_key{"json"};
  long_key.key.push_back('k');
  SentCall long_address{"json"};
  long_address.document.append(wire::kMaxDocumentUrlBytes, 'a');
  SentCall large_json{"json"};
  large_json.payload.assign(wire::kMaxPayloadBytes + 1, ' ');
  SentCall large_raw{"json", std::string(wire::kMaxPayloadBytes + 1, '\0'), wire::PayloadKind::raw};
  // Every field counts toward the message's cap.
  SentCall most{"json"};
  most.payload.assign(wire::kMaxPayloadBytes, ' ');
  const std::vector<SentCall> past_message_cap(wire::kMaxCallBytes / wire::kMaxPayloadBytes, most);
  const std::vector<SentCall> too_many(wire::kMaxCallsPerMessage + 1, SentCall{"json"});
  struct Case {
    const char* what;
    std::vector<SentCall> calls;
  };
  const Case cases[] = {
      {"a kind the host does not know", {{"json"}, unknown_kind}},
      {"a name past its limit", {{"json"}, long_name}},
      {"a key shorter than the run's", {short_key}},
      {"a key longer than the run's", {long_key}},
      {"a document address past its limit", {long_address}},
      {"a JSON payload past its limit", {large_json}},
      {"raw bytes past the payload limit", {large_raw}},
      {"calls beyond the message's cap together", past_message_cap},
      {"too many calls", too_many},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Host host;
    const auto first = host.send(0, {{"raw:5000"}});
    const std::size_t free_before = host.channel.arena()->free_bytes();
    host.seen.clear();
    const auto message = calls_message(first.arena_id, {first.entries[0].a}, c.calls);
    std::optional<Answers> answers;
    EXPECT_EQ(host.deliver(message.get(), answers), CallsOutcome::breach);
    EXPECT_FALSE(answers.has_value());
    EXPECT_TRUE(host.seen.empty());
    // Not even its releases were read.
    EXPECT_EQ(host.channel.arena()->free_bytes(), free_before);
  }
  // At the limits exactly, it is a message like any other.
  Host host;
  const std::vector<SentCall> most_calls(wire::kMaxCallsPerMessage, SentCall{"json"});
  EXPECT_EQ(host.send(0, most_calls).entries.size(), most_calls.size());
  SentCall whole{std::string(wire::kMaxNameBytes, 'n')};
  whole.document.resize(wire::kMaxDocumentUrlBytes, 'a');
  whole.payload.assign(wire::kMaxPayloadBytes, ' ');
  EXPECT_EQ(host.send(0, {whole, whole, whole}).entries.size(), 3U);
}

TEST_F(CallMessages, OtherMessagesAndShapesAreNotCalls) {
  Host host;
  const auto good = calls_message(0, {}, {{"json"}});
  std::optional<Answers> answers;
  const CallSink sink = [](IncomingCall, Responder) { FAIL(); };
  EXPECT_EQ(
      handle_calls_message("talmire.other", good.get(), {}, host.channel, sink, [](ReplyParts) {}),
      CallsOutcome::not_calls);
  EXPECT_EQ(
      handle_calls_message(wire::kCallsMessage, nullptr, {}, host.channel, sink, [](ReplyParts) {}),
      CallsOutcome::not_calls);
  const GVariantPtr wrong(g_variant_ref_sink(g_variant_new("(ss)", "a", "b")));
  EXPECT_EQ(host.deliver(wrong.get(), answers), CallsOutcome::not_calls);
  EXPECT_EQ(host.deliver(good.get(), answers), CallsOutcome::handled);
}

// The extension keeps at most wire::kMaxCallsInFlight calls and
// wire::kMaxCallBytesInFlight bytes unanswered, whichever of its documents
// sent them; a message that would pass either is refused whole, and answers
// make room again.
TEST_F(CallMessages, OneCallOrBytePastTheCapsInFlightIsABreach) {
  SentCall small{"json"};
  // Calls of an eighth of the bytes in flight each, every field counted.
  SentCall large{"json"};
  large.payload.assign(wire::kMaxCallBytesInFlight / 8 - large.name.size() - large.key.size() -
                           large.document.size(),
                       ' ');
  struct Case {
    const char* what;
    SentCall call;
    std::size_t per_message;  // calls of a full message
  };
  const Case cases[] = {
      {"calls", small, wire::kMaxCallsPerMessage},
      {"bytes", large, wire::kMaxCallBytes / (wire::kMaxCallBytesInFlight / 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReplyChannel channel(1024 * 1024);
    std::vector<Responder> kept;
    const auto deliver = [&](std::size_t count) {
      const auto message = calls_message(0, {}, std::vector<SentCall>(count, c.call));
      return handle_calls_message(
          wire::kCallsMessage, message.get(), {"main", "main", std::string(kPage)}, channel,
          [&](IncomingCall, Responder responder) { kept.push_back(std::move(responder)); },
          [](ReplyParts) {});
    };
    // Two full messages reach either cap.
    ASSERT_EQ(deliver(c.per_message), CallsOutcome::handled);
    ASSERT_EQ(deliver(c.per_message), CallsOutcome::handled);
    EXPECT_EQ(deliver(1), CallsOutcome::breach);
    EXPECT_EQ(deliver(0), CallsOutcome::handled);  // slots back, no call
    // A new document: the old one's calls are on their way still.
    channel.new_document();
    EXPECT_EQ(deliver(1), CallsOutcome::breach);
    kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(c.per_message));
    EXPECT_EQ(deliver(c.per_message), CallsOutcome::handled);
    EXPECT_EQ(deliver(1), CallsOutcome::breach);
    // A new page object (its web process changed) counts afresh.
    channel.renew();
    EXPECT_EQ(deliver(1), CallsOutcome::handled);
  }
}

// Answers made while the page goes (a worker was unpacking them) are not
// sent, and the arena slots they were made in come back.
TEST_F(CallMessages, AnswersForAPageThatWentAreNotSentAndTheirSlotsComeBack) {
  Host host;
  host.send(0, {{"raw:5000"}});  // the arena is made; the page holds a slot
  const auto arena = host.channel.arena();
  ASSERT_TRUE(arena);
  const std::size_t free_before = arena->free_bytes();
  struct Running {
    Responder responder;
    OwnedBytes bytes;
  };
  std::vector<Running> running;
  bool sent = false;
  const auto message = calls_message(arena->id(), {}, {{"raw:100000"}, {"raw:200000"}, {"json"}});
  ASSERT_EQ(handle_calls_message(
                wire::kCallsMessage, message.get(), {"main", "main", "https://x/"}, host.channel,
                [&](IncomingCall, Responder responder) {
                  OwnedBytes bytes = responder.allocator()(100000);
                  running.push_back({std::move(responder), std::move(bytes)});
                },
                [&](ReplyParts) { sent = true; }),
            CallsOutcome::handled);
  EXPECT_LT(arena->free_bytes(), free_before);
  host.channel.renew();  // a new document
  for (auto& call : running) {
    EXPECT_FALSE(call.responder.wanted());
    call.responder.raw(std::move(call.bytes));
  }
  running.clear();
  EXPECT_FALSE(sent);
  EXPECT_EQ(arena->free_bytes(), free_before);
  EXPECT_EQ(arena->held_slots(), 1U);
}

// With a maker, the page's first message has the arena made ahead of its
// first raw reply, with its first pages allocated, once its answers left.
TEST_F(CallMessages, TheArenaIsMadeAheadOfTheFirstRawReply) {
  const auto maker = std::make_shared<WorkerPool>(1, 4);
  ReplyChannel channel(1024 * 1024);
  const auto message = calls_message(0, {}, {{"json"}});
  std::optional<ReplyParts> sent;
  bool made_before_sent = false;
  ASSERT_EQ(handle_calls_message(
                wire::kCallsMessage, message.get(), {"main", "main", "https://x/"}, channel,
                [](IncomingCall, Responder responder) { responder.json("1"); },
                [&](ReplyParts parts) {
                  made_before_sent = static_cast<bool>(channel.arena());
                  sent = std::move(parts);
                },
                maker),
            CallsOutcome::handled);
  ASSERT_TRUE(sent.has_value());
  EXPECT_FALSE(made_before_sent);  // the answer did not wait for it
  ASSERT_TRUE(test_support::spin_until([&] { return static_cast<bool>(channel.arena()); }));
  EXPECT_EQ(channel.arena()->free_bytes(), channel.arena()->capacity());
  // The maker runs at the lowest priority.
  std::atomic<int> nice{0};
  std::atomic<bool> asked{false};
  UniqueFunction<void()> probe = [&] {
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    asked = true;
  };
  ASSERT_TRUE(maker->submit(probe));
  ASSERT_TRUE(test_support::spin_until([&] { return asked.load(); }));
  maker->close();
  EXPECT_EQ(nice.load(), kArenaMakerNice);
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
      auto answers = host.send(0, {{"raw:700000"}, {"raw:700000"}, {"raw:700000"}});
      EXPECT_GT(open_descriptors(), before);
    }
  }
  EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
}  // namespace talmire::shell::gtk
