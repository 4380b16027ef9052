// A compromised web process against the host's real code: the calls
// message handling, the reply channel and arena, the access check and the
// pack commands. Messages come from the production encoder and from bytes
// made by hand, serialised as the engine hands them over. The host must
// answer or refuse each one, refuse (and so end the web process) exactly
// the ones that break the protocol, and stay within 64 MiB of peak memory
// above where it was before the message.

#include <gio/gunixfdlist.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge_host.hpp"
#include "model_pack/commands.hpp"
#include "model_pack/store.hpp"
#include "program_table.hpp"
#include "protocol_oracle.hpp"
#include "shell/ipc/call_dispatcher.hpp"
#include "shell/ipc/handler_threads.hpp"
#include "shell/platform/gtk/bridge/host/call_handling.hpp"
#include "shell/platform/gtk/bridge/wire/calls_message.hpp"
#include "shell/platform/gtk/bridge/wire/replies_message.hpp"
#include "shell/platform/gtk/bridge/wire/variant_bytes.hpp"
#include "shell/platform/gtk/bridge/wire/wire_format.hpp"

namespace talmire::shell::gtk {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kMemoryBound = 64 * kMiB;
// Under AddressSanitizer the resident set holds redzones and the quarantine
// of freed blocks, not what the host keeps: the memory bounds are held by
// the other builds, which run the same tests.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryIsTheHosts = false;
#else
constexpr bool kMemoryIsTheHosts = true;
#endif
constexpr std::string_view kPlayPage = "https://play.talmire.example/play/";
constexpr std::string_view kRead = "model_pack_read";

using test_support::bytes_of;

// This process's memory, from the kernel's own count.
std::size_t status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::stoul(line.substr(std::strlen(field)));
  }
  return 0;
}
// Sets the peak to what is in use now.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The message as the engine hands it over: serialised, not a tree of values.
GVariantPtr as_received(GVariant* built) {
  const GVariantPtr owned(g_variant_ref_sink(built));
  GBytes* data = g_variant_get_data_as_bytes(owned.get());
  GVariantPtr received(
      g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(wire::kCallsType), data, FALSE)));
  g_bytes_unref(data);
  return received;
}

struct NoExit : ipc::ExitRequester {
  void request_exit(int /*code*/) override {}
};

struct Handled {
  CallsOutcome outcome;
  std::optional<ReplyParts> replies;
  double seconds;
  std::size_t peak_growth;           // bytes above where the process was
  bool as_the_protocol_says = true;  // refused exactly when it breaks the protocol
  bool answers_fit = true;           // one entry per call, no range handed out twice
  std::size_t calls = 0;
};

// The program's handler, counting the buffers it is handed for raw
// replies: each one costs an inflate.
struct CountingHandler {
  std::shared_ptr<std::atomic<std::size_t>> buffers = std::make_shared<std::atomic<std::size_t>>(0);

  bool operator()(Invoke& invoke) const {
    auto allocator = invoke.responder.allocator();
    Invoke counted{std::move(invoke.name), std::move(invoke.payload),
                   Responder([held = std::move(invoke.responder)](
                                 Reply reply) mutable { held.respond(std::move(reply)); },
                             [allocator, buffers = buffers](std::size_t size) {
                               auto bytes = allocator(size);
                               if (bytes.valid()) ++*buffers;
                               return bytes;
                             })};
    return model_pack::handle_command(counted);
  }
};

struct HostileHost {
  ReplyChannel channel;
  NoExit exit;
  CountingHandler handler;
  ipc::CallDispatcher dispatcher{test_support::program_table(), std::string(test_support::kKey),
                                 handler, exit};
  test_support::HeldRanges ranges{kReplyArenaSize};

  Handled deliver(GVariant* message) {
    Handled handled{};
    const bool breaks = test_support::breaks_the_protocol(message, test_support::holds_of(channel));
    const GVariantPtr calls(g_variant_get_child_value(message, 3));
    handled.calls = g_variant_n_children(calls.get());
    reset_peak();
    const std::size_t before = status_kib("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    auto delivered =
        test_support::deliver(message, CallOrigin{"main", "main", std::string(kPlayPage)}, channel,
                              [this](IncomingCall call, Responder responder) {
                                dispatcher.handle(std::move(call), std::move(responder));
                              });
    handled.outcome = delivered.outcome;
    if (!delivered.sent.empty()) handled.replies = std::move(delivered.sent.back());
    handled.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::size_t peak = status_kib("VmHWM:");
    handled.peak_growth = peak > before ? (peak - before) * 1024 : 0;
    handled.as_the_protocol_says = (handled.outcome == CallsOutcome::breach) == breaks;
    if (handled.outcome == CallsOutcome::handled) {
      ranges.released(message);
      const auto replies = handled.replies ? wire::decode_replies(wire::kRepliesMessage,
                                                                  handled.replies->params.get())
                                           : std::nullopt;
      const int fds = handled.replies && handled.replies->fds
                          ? g_unix_fd_list_get_length(handled.replies->fds.get())
                          : 0;
      handled.answers_fit =
          replies && test_support::answers_each_call(*replies, handled.calls, fds, ranges);
    }
    return handled;
  }
};

// The page's reads, through the production encoder.
GVariant* reads(std::span<const std::string> digests, const wire::CallsHeader& header) {
  std::vector<GVariant*> calls;
  std::vector<std::string> payloads;
  payloads.reserve(digests.size());
  for (const auto& digest : digests) {
    payloads.push_back(nlohmann::json{{"digest", digest}}.dump());
    calls.push_back(
        wire::encode_call({bytes_of(kRead), bytes_of(test_support::kKey), bytes_of(kPlayPage),
                           wire::PayloadKind::json, bytes_of(payloads.back())}));
  }
  return wire::encode_calls(header, calls);
}

std::vector<std::string> largest_digests(std::size_t count) {
  const auto manifest = nlohmann::json::parse(model_pack::builtin_pack().manifest);
  std::vector<std::pair<std::size_t, std::string>> files;
  for (const auto& [path, file] : manifest.at("files").items()) {
    files.emplace_back(file.at("size").get<std::size_t>(), file.at("sha256").get<std::string>());
  }
  std::ranges::sort(files, std::greater<>());
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count && i < files.size(); ++i) out.push_back(files[i].second);
  return out;
}

// --- A calls message serialised by hand, in memory that is never touched
// where the payloads lie (so 4 GiB of calls cost the test nothing), or a
// copy of an encoded one; either can have parts made unreadable, so that a
// host that reads them faults.

std::size_t offset_size(std::size_t total) {
  if (total > 0xFFFFFFFFU) return 8;
  if (total > 0xFFFFU) return 4;
  if (total > 0xFFU) return 2;
  return total > 0 ? 1 : 0;
}
// The size of a container with `body` bytes and `offsets` framing offsets.
std::size_t framed(std::size_t body, std::size_t offsets) {
  for (const std::size_t width : {1U, 2U, 4U}) {
    if (body + width * offsets <= (std::size_t{1} << (8 * width)) - 1)
      return body + width * offsets;
  }
  return body + 8 * offsets;
}
void put(std::byte* at, std::size_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) at[i] = static_cast<std::byte>(value >> (8 * i));
}

class HandMade {
 public:
  // `count` raw calls of `payload` zero bytes each, no releases.
  HandMade(std::size_t count, std::size_t payload) {
    const std::size_t fields = kRead.size() + test_support::kKey.size() + kPlayPage.size();
    const std::size_t element = framed(fields + 1 + payload, 3);
    const std::size_t array = framed(count * element, count);
    const std::size_t body = 16 + array;  // t, t, at (empty), then the array
    size_ = framed(body, 1);
    void* memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) return;
    data_ = static_cast<std::byte*>(memory);
    std::byte* calls = data_ + 16;
    const std::size_t element_width = offset_size(element);
    for (std::size_t i = 0; i < count; ++i) {
      std::byte* at = calls + i * element;
      std::size_t end = 0;
      std::size_t offsets[3];
      std::size_t n = 0;
      for (const std::string_view text : {kRead, test_support::kKey, kPlayPage}) {
        std::memcpy(at + end, text.data(), text.size());
        end += text.size();
        offsets[n++] = end;
      }
      at[end] = std::byte{1};  // raw
      payloads_.emplace_back(at + end + 1, at + end + 1 + payload);
      // Framing offsets at the end, the first member's last.
      for (std::size_t k = 0; k < 3; ++k) {
        put(at + element - (k + 1) * element_width, offsets[k], element_width);
      }
      put(calls + count * element + i * offset_size(array), (i + 1) * element, offset_size(array));
    }
    put(data_ + size_ - offset_size(size_), 16, offset_size(size_));  // end of the releases
  }
  // Makes the pages that hold only payload bytes unreadable: a host that
  // reads or copies a payload faults. False when mprotect fails.
  [[nodiscard]] bool guard_payloads() {
    for (const auto& [from, to] : payloads_) {
      if (!unreadable(from, to)) return false;
    }
    return true;
  }
  // Makes the pages that hold only calls unreadable: a host that reads any
  // call faults. The header before the calls (16 bytes: t, t, an empty at)
  // and the calls' framing offsets after them stay readable. False when no
  // page is made unreadable.
  [[nodiscard]] bool guard_calls() {
    const std::size_t calls_end = size_ - offset_size(size_);
    const std::size_t width = offset_size(calls_end - 16);  // of the calls array
    std::size_t bodies_end = 16;  // where the calls' framing offsets start
    for (std::size_t i = 0; i < width; ++i) {
      bodies_end += std::to_integer<std::size_t>(data_[calls_end - width + i]) << (8 * i);
    }
    return unreadable(data_ + 16, data_ + bodies_end);
  }
  // Makes the pages wholly inside the copy's first run of `field` unreadable:
  // a host that reads or copies that field faults. False when the field is
  // not there, or spans no whole page, or mprotect fails.
  [[nodiscard]] bool guard_field(std::span<const std::byte> field) {
    auto* found = static_cast<std::byte*>(memmem(data_, size_, field.data(), field.size()));
    return found != nullptr && unreadable(found, found + field.size());
  }
  // A copy of `message` (a calls message with no releases).
  explicit HandMade(std::span<const std::byte> message) : size_(message.size()) {
    void* memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    data_ = static_cast<std::byte*>(memory);
    std::memcpy(data_, message.data(), size_);
  }
  HandMade(const HandMade&) = delete;
  HandMade& operator=(const HandMade&) = delete;
  ~HandMade() {
    if (data_ != nullptr) munmap(data_, size_);
  }

  [[nodiscard]] GVariantPtr message() const {
    return GVariantPtr(g_variant_ref_sink(g_variant_new_from_data(
        G_VARIANT_TYPE(wire::kCallsType), data_, size_, FALSE, nullptr, nullptr)));
  }
  [[nodiscard]] bool valid() const noexcept { return data_ != nullptr; }

 private:
  // The pages wholly inside [from, to) become unreadable; false when there
  // are none or mprotect fails.
  static bool unreadable(std::byte* from, std::byte* to) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
    const auto last = reinterpret_cast<std::uintptr_t>(to) / page * page;
    return last > first && mprotect(reinterpret_cast<void*>(first), last - first, PROT_NONE) == 0;
  }

  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  std::vector<std::pair<std::byte*, std::byte*>> payloads_;  // where each one lies
};

class HostileWebProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    // Once the arena is made, the host's memory is where it stays.
    const auto warm = as_received(reads(largest_digests(1), {}));
    const auto first = host_.deliver(warm.get());
    ASSERT_EQ(first.outcome, CallsOutcome::handled);
    ASSERT_TRUE(host_.channel.arena());
  }

  void expect_bounded(const Handled& handled, const char* what) {
    std::printf("%s: %s in %.3f s, peak +%.1f MiB\n", what,
                handled.outcome == CallsOutcome::breach ? "refused" : "answered", handled.seconds,
                static_cast<double>(handled.peak_growth) / kMiB);
    if (kMemoryIsTheHosts) {
      EXPECT_LE(handled.peak_growth, kMemoryBound) << what;
    }
    EXPECT_TRUE(handled.as_the_protocol_says) << what;
    EXPECT_TRUE(handled.answers_fit) << what;
    // How long it took is measured in the bench (scripts/bench.sh), which
    // reads these lines.
  }

  HostileHost host_;
};

// What an honest page sends, for comparison: the bench sets the hostile
// cases' times beside this one's.
TEST_F(HostileWebProcess, AnOrdinaryMessageIsAnswered) {
  const auto message = as_received(reads(largest_digests(8), {}));
  const auto handled = host_.deliver(message.get());
  EXPECT_EQ(handled.outcome, CallsOutcome::handled);
  EXPECT_TRUE(handled.replies);
  expect_bounded(handled, "an ordinary message: 8 reads of the largest files");
}

TEST_F(HostileWebProcess, HandMadeBytesMatchTheProductionEncoder) {
  const HandMade made(3, 100);
  ASSERT_TRUE(made.valid());
  const std::vector<std::byte> zeros(100);
  std::vector<GVariant*> calls;
  for (int i = 0; i < 3; ++i) {
    calls.push_back(wire::encode_call({bytes_of(kRead), bytes_of(test_support::kKey),
                                       bytes_of(kPlayPage), wire::PayloadKind::raw, zeros}));
  }
  const auto encoded = as_received(wire::encode_calls({}, calls));
  const auto hand = made.message();
  ASSERT_EQ(g_variant_get_size(hand.get()), g_variant_get_size(encoded.get()));
  EXPECT_EQ(std::memcmp(g_variant_get_data(hand.get()), g_variant_get_data(encoded.get()),
                        g_variant_get_size(hand.get())),
            0);
}

TEST_F(HostileWebProcess, AMillionCallsInOneMessageAreRefusedUnread) {
  const std::string payload = nlohmann::json{{"digest", std::string(64, 'a')}}.dump();
  const GVariantPtr call(g_variant_ref_sink(
      wire::encode_call({bytes_of(kRead), bytes_of(test_support::kKey), bytes_of(kPlayPage),
                         wire::PayloadKind::json, bytes_of(payload)})));
  const std::vector<GVariant*> calls(1'000'000, call.get());
  const auto encoded = as_received(wire::encode_calls({}, calls));
  HandMade copy(std::span(static_cast<const std::byte*>(g_variant_get_data(encoded.get())),
                          g_variant_get_size(encoded.get())));
  ASSERT_TRUE(copy.valid());
  ASSERT_TRUE(copy.guard_calls());
  const auto message = copy.message();
  const auto handled = host_.deliver(message.get());
  EXPECT_EQ(handled.outcome, CallsOutcome::breach);
  EXPECT_FALSE(handled.replies);
  expect_bounded(handled, "1,000,000 calls");
}

TEST_F(HostileWebProcess, SixtyFourCallsOf64MiBEachAreRefusedUncopied) {
  HandMade made(64, 64 * kMiB);
  ASSERT_TRUE(made.valid());
  ASSERT_TRUE(made.guard_payloads());
  const auto message = made.message();
  const auto handled = host_.deliver(message.get());
  EXPECT_EQ(handled.outcome, CallsOutcome::breach);
  expect_bounded(handled, "64 calls of 64 MiB");
}

// One call past a field's limit: the real extension refuses such a call
// itself, so the host takes it for a breach, before anything is parsed,
// copied or echoed. The field's pages are unreadable: a host that reads
// it faults, however little memory that would take.
TEST_F(HostileWebProcess, AFieldPastItsLimitIsABreachNeverParsedCopiedOrEchoed) {
  const std::string big(64 * kMiB - 1024, '[');
  const std::string controls(64 * kMiB, '\x01');
  std::string objects = R"({"x":[)";
  while (objects.size() < 64 * kMiB - 16) objects += "{},";
  objects += "{}]}";
  struct Case {
    const char* what;
    std::string_view name;
    std::string_view key;
    std::string_view address;
    std::string_view payload;
  };
  const Case cases[] = {
      {"a payload of nested arrays near 64 MiB", kRead, test_support::kKey, kPlayPage, big},
      {"a payload of 64 MiB of empty objects", kRead, test_support::kKey, kPlayPage, objects},
      {"a name of 64 MiB of control bytes", controls, test_support::kKey, kPlayPage, "{}"},
      {"a document address of 64 MiB", kRead, test_support::kKey, controls, "{}"},
      {"a key of 64 MiB", kRead, controls, kPlayPage, "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GVariant* calls[] = {wire::encode_call({bytes_of(c.name), bytes_of(c.key), bytes_of(c.address),
                                            wire::PayloadKind::json, bytes_of(c.payload)})};
    const auto encoded = as_received(wire::encode_calls({}, calls));
    HandMade copy(std::span(static_cast<const std::byte*>(g_variant_get_data(encoded.get())),
                            g_variant_get_size(encoded.get())));
    ASSERT_TRUE(copy.valid());
    const std::string_view large[] = {c.name, c.key, c.address, c.payload};
    ASSERT_TRUE(copy.guard_field(bytes_of(*std::ranges::max_element(
        large, {}, [](std::string_view field) { return field.size(); }))));
    const auto message = copy.message();
    const auto handled = host_.deliver(message.get());
    EXPECT_EQ(handled.outcome, CallsOutcome::breach);
    EXPECT_FALSE(handled.replies);
    expect_bounded(handled, c.what);
  }
}

// Within the limits, the worst payloads cost the host little: refused by
// the depth check, or read in bounded time.
TEST_F(HostileWebProcess, ThePayloadsAtTheLimitAreRefusedOrReadCheaply) {
  const std::string deep(wire::kMaxPayloadBytes, '[');
  std::string objects = R"({"x":[)";
  while (objects.size() < wire::kMaxPayloadBytes - 8) objects += "{},";
  objects += "{}]}";
  const std::string name =
      std::string(kRead) + std::string(wire::kMaxNameBytes - kRead.size(), '\x01');
  struct Case {
    const char* what;
    std::string_view name;
    std::string_view payload;
  };
  const Case cases[] = {
      {"1 MiB of nested arrays", kRead, deep},
      {"1 MiB of empty objects", kRead, objects},
      {"a name of control bytes at its limit", name, "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GVariant* calls[] = {
        wire::encode_call({bytes_of(c.name), bytes_of(test_support::kKey), bytes_of(kPlayPage),
                           wire::PayloadKind::json, bytes_of(c.payload)})};
    const auto message = as_received(wire::encode_calls({}, calls));
    const auto handled = host_.deliver(message.get());
    ASSERT_EQ(handled.outcome, CallsOutcome::handled);
    ASSERT_TRUE(handled.replies);
    // One error reply, its text short whatever was sent.
    EXPECT_LT(g_variant_get_size(handled.replies->params.get()), 1024U);
    expect_bounded(handled, c.what);
  }
}

TEST_F(HostileWebProcess, ClaimingANewArenaEveryMessageAndKeepingTheDescriptorsMakesNoNewArena) {
  const auto arena = host_.channel.arena();
  const auto digests = largest_digests(8);
  std::vector<ReplyParts> kept;  // every descriptor the page was sent
  double slowest = 0;
  std::size_t highest = 0;
  for (std::uint64_t round = 0; round < 100; ++round) {
    // Never the arena it was sent, never a slot back.
    const auto message = as_received(reads(digests, {round * 7919 + 3, 0, {}}));
    auto handled = host_.deliver(message.get());
    ASSERT_EQ(handled.outcome, CallsOutcome::handled);
    ASSERT_TRUE(handled.replies);
    slowest = std::max(slowest, handled.seconds);
    highest = std::max(highest, handled.peak_growth);
    kept.push_back(std::move(*handled.replies));
  }
  EXPECT_EQ(host_.channel.arena(), arena);
  EXPECT_FALSE(host_.channel.retiring());
  // Past the arena and the file budget, replies said again: none went inline.
  EXPECT_LE(host_.channel.files()->taken(), kReplyFileBudget);
  expect_bounded({CallsOutcome::handled, std::nullopt, slowest, highest},
                 "100 messages claiming new arenas, descriptors kept");
}

// The system's shared memory, in bytes.
std::size_t shmem_bytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    if (line.starts_with("Shmem:")) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

TEST_F(HostileWebProcess, SixtyNewDocumentsKeepingEveryDescriptorMakeNoNewArena) {
  const auto arena = host_.channel.arena();
  const auto digests = largest_digests(1);
  const std::size_t shmem_before = shmem_bytes();
  std::vector<ReplyParts> kept;  // every descriptor the page was sent
  std::vector<std::uint64_t> releases;
  for (int reload = 0; reload < 60; ++reload) {
    host_.channel.new_document();
    const auto message = as_received(reads(digests, {arena->id(), 0, releases}));
    auto handled = host_.deliver(message.get());
    ASSERT_EQ(handled.outcome, CallsOutcome::handled);
    ASSERT_TRUE(handled.replies);
    const auto replies = wire::decode_replies(wire::kRepliesMessage, handled.replies->params.get());
    ASSERT_TRUE(replies && replies->size() == 1);
    EXPECT_EQ(replies->arena_id, arena->id());
    ASSERT_EQ(replies->at(0).kind, wire::ReplyKind::raw_arena);
    releases = {replies->at(0).a};  // copied out, given back with the next load
    kept.push_back(std::move(*handled.replies));
  }
  EXPECT_EQ(host_.channel.arena(), arena);
  // The page maps the one arena: no reply after the first passed a
  // descriptor, so the kept ones pin no new shared memory.
  for (std::size_t i = 1; i < kept.size(); ++i) EXPECT_FALSE(kept[i].fds) << i;
  const std::size_t shmem_after = shmem_bytes();
  std::printf("60 new documents: system Shmem %+.1f MiB (other programs move it too)\n",
              (static_cast<double>(shmem_after) - static_cast<double>(shmem_before)) / kMiB);
}

TEST_F(HostileWebProcess, ProvableLiesAboutSlotsAreBreaches) {
  const auto& arena = host_.channel.arena();
  const std::size_t held = arena->held_slots();
  const std::size_t free_bytes = arena->free_bytes();
  std::mt19937_64 random(7);
  std::vector<std::uint64_t> releases(4'000'000);
  for (auto& offset : releases) offset = random() % (kReplyArenaSize * 2);
  struct Case {
    const char* what;
    std::vector<std::uint64_t> releases;
  };
  const Case cases[] = {
      {"4,000,000 releases, more than the slots held", releases},
      {"one release more than the slots held", std::vector<std::uint64_t>(held + 1, 0)},
  };
  for (const auto& c : cases) {
    const auto message = as_received(reads({}, {arena->id(), 0, c.releases}));
    const auto handled = host_.deliver(message.get());
    EXPECT_EQ(handled.outcome, CallsOutcome::breach) << c.what;
    EXPECT_EQ(arena->held_slots(), held) << c.what;
    EXPECT_EQ(arena->free_bytes(), free_bytes) << c.what;
    expect_bounded(handled, c.what);
  }
  // Within what it holds, releases of slots never handed out change nothing.
  const std::vector<std::uint64_t> strangers(held, kReplyArenaSize + 64);
  const auto message = as_received(reads({}, {arena->id(), 0, strangers}));
  EXPECT_EQ(host_.deliver(message.get()).outcome, CallsOutcome::handled);
  EXPECT_EQ(arena->held_slots(), held);
  EXPECT_EQ(arena->free_bytes(), free_bytes);
}

// Noise of the message's type, and real messages with a few bytes changed
// (most of which still hold calls): each is refused exactly when it breaks
// the protocol (the oracle of tests/shared/protocol_oracle.hpp), and an
// answer has one entry per call.
TEST_F(HostileWebProcess, GarbageOfTheRightTypeIsAnsweredOrRefusedNeverMore) {
  std::mt19937_64 random(11);
  const auto real = as_received(reads(largest_digests(3), {}));
  const auto* real_bytes = static_cast<const std::uint8_t*>(g_variant_get_data(real.get()));
  const std::vector<std::uint8_t> sample(real_bytes, real_bytes + g_variant_get_size(real.get()));
  constexpr int kRounds = 300;  // half noise, half changed messages
  double slowest = 0;
  std::size_t highest = 0;
  std::size_t refused = 0;
  std::size_t answered_calls = 0;  // answered messages that held a call
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::uint8_t> noise;
    if (round % 2 == 0) {
      noise.resize(random() % (256 * 1024));
      for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    } else {
      noise = sample;
      for (std::uint64_t n = 1 + random() % 4; n > 0; --n) {
        noise[random() % noise.size()] = static_cast<std::uint8_t>(random());
      }
    }
    GBytes* data = g_bytes_new(noise.data(), noise.size());
    const GVariantPtr message(g_variant_ref_sink(
        g_variant_new_from_bytes(G_VARIANT_TYPE(wire::kCallsType), data, FALSE)));
    g_bytes_unref(data);
    const auto handled = host_.deliver(message.get());
    ASSERT_NE(handled.outcome, CallsOutcome::not_calls);
    EXPECT_TRUE(handled.as_the_protocol_says) << "round " << round;
    if (handled.outcome == CallsOutcome::breach) {
      ++refused;
      EXPECT_FALSE(handled.replies);
    } else {
      EXPECT_TRUE(handled.answers_fit) << "round " << round;
      if (handled.calls > 0) ++answered_calls;
    }
    slowest = std::max(slowest, handled.seconds);
    highest = std::max(highest, handled.peak_growth);
  }
  std::printf("garbage: %zu of %d refused, %zu answered with calls in them\n", refused, kRounds,
              answered_calls);
  // The garbage holds both kinds, so both ways were taken, and answers of
  // calls were checked entry by entry.
  EXPECT_GT(refused, 0U);
  EXPECT_GT(answered_calls, 0U);
  expect_bounded({CallsOutcome::handled, std::nullopt, slowest, highest}, "300 garbage messages");
}

// A page that gives nothing back and keeps every descriptor it was sent:
// the reply files it gets over its life stay within the budget, whatever
// it does, and a reply that says again had nothing made for it.
TEST_F(HostileWebProcess, KeepingEveryReplyFileGetsNoMoreThanTheBudgetAndAgainCostsNothing) {
  const auto arena = host_.channel.arena();
  const auto digests = largest_digests(wire::kMaxCallsPerMessage);
  std::vector<ReplyParts> kept;
  std::size_t file_bytes = 0;  // of every reply file the page was sent
  std::size_t delivered = 0;   // raw replies that carried bytes
  std::size_t agains = 0;
  const std::size_t buffers_before = *host_.handler.buffers;
  for (int round = 0; round < 12; ++round) {
    const auto message = as_received(reads(digests, {arena->id(), 0, {}}));
    auto handled = host_.deliver(message.get());
    ASSERT_EQ(handled.outcome, CallsOutcome::handled) << round;
    ASSERT_TRUE(handled.replies);
    const auto replies = wire::decode_replies(wire::kRepliesMessage, handled.replies->params.get());
    ASSERT_TRUE(replies && replies->size() == digests.size());
    for (std::size_t i = 0; i < replies->size(); ++i) {
      const auto entry = replies->at(i);
      switch (entry.kind) {
        case wire::ReplyKind::raw_file:
          file_bytes += entry.b;
          ++delivered;
          break;
        case wire::ReplyKind::raw_arena:
        case wire::ReplyKind::raw:
          ++delivered;
          break;
        case wire::ReplyKind::again:
          ++agains;
          break;
        default:
          ADD_FAILURE() << "reply " << i << " of kind " << static_cast<int>(entry.kind);
      }
    }
    kept.push_back(std::move(*handled.replies));
  }
  std::printf("12 messages keeping every descriptor: %.1f MiB of reply files, %zu again\n",
              static_cast<double>(file_bytes) / kMiB, agains);
  EXPECT_LE(file_bytes, kReplyFileBudget);
  EXPECT_GT(agains, 0U);
  // Only the replies that carried bytes had a buffer made for them.
  EXPECT_EQ(*host_.handler.buffers - buffers_before, delivered);
}

// A page's calls answered by nothing yet: what the shell holds for them.
struct HeldCalls {
  std::vector<IncomingCall> calls;
  std::vector<Responder> responders;
  CallSink sink() {
    return [this](IncomingCall call, Responder responder) {
      calls.push_back(std::move(call));
      responders.push_back(std::move(responder));
    };
  }
};

TEST_F(HostileWebProcess, CallsOfTheDocumentBeforeAReloadCountUntilAnswered) {
  HeldCalls held;
  const std::vector<std::string> digests(wire::kMaxCallsPerMessage, std::string(64, 'a'));
  const auto message = as_received(reads(digests, {}));
  const CallOrigin origin{"main", "main", std::string(kPlayPage)};
  for (std::size_t sent = 0; sent < wire::kMaxCallsInFlight; sent += digests.size()) {
    ASSERT_EQ(test_support::deliver(message.get(), origin, host_.channel, held.sink()).outcome,
              CallsOutcome::handled);
  }
  // The new document's extension has these still on their way: one call
  // more is one past the cap.
  host_.channel.new_document();
  const std::vector<std::string> one(1, std::string(64, 'a'));
  const auto more = as_received(reads(one, {}));
  EXPECT_EQ(test_support::deliver(more.get(), origin, host_.channel, held.sink()).outcome,
            CallsOutcome::breach);
  // Once they are answered (here: dropped), the page calls again.
  held = {};
  EXPECT_EQ(test_support::deliver(more.get(), origin, host_.channel, [](IncomingCall, Responder) {})
                .outcome,
            CallsOutcome::handled);
}

// Workers that take every call and run none until told to, then run them
// on several threads at once, as the real ones would have.
class HeldThreads final : public ipc::HandlerThreads {
 public:
  bool run(UniqueFunction<void()>& work) override {
    work_.push_back(std::move(work));
    return true;
  }
  bool to_main(UniqueFunction<void()> task) override {
    const std::scoped_lock lock(mutex_);
    main_.push_back(std::move(task));
    return true;
  }
  void stop() noexcept override {}
  void resume() override {}

  // Runs what was taken on `threads` threads at once, and what they post
  // to the main thread here, until nothing is left.
  void run_all(std::size_t threads) {
    while (!work_.empty()) {
      std::deque<UniqueFunction<void()>> work = std::move(work_);
      work_.clear();
      std::mutex taking;
      std::vector<std::thread> running;
      for (std::size_t t = 0; t < threads; ++t) {
        running.emplace_back([&] {
          for (;;) {
            UniqueFunction<void()> next;
            {
              const std::scoped_lock lock(taking);
              if (work.empty()) return;
              next = std::move(work.front());
              work.pop_front();
            }
            next();
          }
        });
      }
      for (auto& thread : running) thread.join();
      std::deque<UniqueFunction<void()>> posted;
      {
        const std::scoped_lock lock(mutex_);
        posted = std::move(main_);
        main_.clear();
      }
      for (auto& task : posted) task();
    }
  }

 private:
  std::deque<UniqueFunction<void()>> work_;
  std::mutex mutex_;
  std::deque<UniqueFunction<void()>> main_;
};

// Calls of the largest payloads the extension lets through, made by a page
// that ignores the cap on bytes in flight: the host holds no more than the
// cap of them, and reading them on four workers at once keeps the host
// within its bound.
TEST_F(HostileWebProcess, PayloadBytesInFlightAreCappedWhateverThePayloads) {
  const std::size_t room = wire::kMaxPayloadBytes - 512;  // the other fields fit beside
  std::string objects = R"({"x":[)";
  while (objects.size() < room) objects += "{},";
  objects += "{}]}";
  std::string numbers = "[";
  while (numbers.size() < room) numbers += "0,";
  numbers += "0]";
  const std::string digest = nlohmann::json{{"digest", std::string(room, 'a')}}.dump();
  const std::string raw(room, '\0');
  struct Case {
    const char* what;
    wire::PayloadKind kind;
    std::string_view payload;
  };
  const Case cases[] = {
      {"digests of 1 MiB", wire::PayloadKind::json, digest},
      {"1 MiB of empty objects", wire::PayloadKind::json, objects},
      {"1 MiB of numbers", wire::PayloadKind::json, numbers},
      {"1 MiB of raw bytes", wire::PayloadKind::raw, raw},
  };
  const CallOrigin origin{"main", "main", std::string(kPlayPage)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // As many as one message carries; the page sends it again and again.
    std::vector<GVariant*> calls(wire::kMaxCallBytes / wire::kMaxPayloadBytes);
    for (auto& call : calls) {
      call = wire::encode_call({bytes_of(kRead), bytes_of(test_support::kKey), bytes_of(kPlayPage),
                                c.kind, bytes_of(c.payload)});
    }
    const auto message = as_received(wire::encode_calls({}, calls));
    HeldThreads threads;
    NoExit exit;
    ReplyChannel channel;
    ipc::CallDispatcher dispatcher{test_support::program_table(), std::string(test_support::kKey),
                                   model_pack::handle_command, exit, &threads};
    std::mutex sent_mutex;
    std::size_t sent = 0;
    // What the rows before freed goes back to the system, so that it does
    // not hide this row's growth.
    malloc_trim(0);
    reset_peak();
    const std::size_t before = status_kib("VmRSS:");
    std::size_t admitted = 0;
    bool refused = false;
    while (!refused && admitted < wire::kMaxCallsInFlight) {
      const auto outcome = handle_calls_message(
          wire::kCallsMessage, message.get(), origin, channel,
          [&](IncomingCall call, Responder responder) {
            dispatcher.handle(std::move(call), std::move(responder));
          },
          [&](ReplyParts) {
            const std::scoped_lock lock(sent_mutex);
            ++sent;
          });
      refused = outcome == CallsOutcome::breach;
      if (!refused) admitted += calls.size();
    }
    threads.run_all(4);
    const std::size_t peak = status_kib("VmHWM:");
    const std::size_t growth = peak > before ? (peak - before) * 1024 : 0;
    std::printf("%s: %zu admitted, then %s; peak +%.1f MiB\n", c.what, admitted,
                refused ? "refused" : "none refused", static_cast<double>(growth) / kMiB);
    EXPECT_TRUE(refused);
    EXPECT_EQ(sent * calls.size(), admitted);
    if (kMemoryIsTheHosts) {
      EXPECT_LE(growth, kMemoryBound);
    }
  }
}

}  // namespace
}  // namespace talmire::shell::gtk
