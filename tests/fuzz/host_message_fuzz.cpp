// Feeds arbitrary calls messages to the host's side of the page bridge:
// the message as the web process sends it (its GVariant; the fd list of a
// calls message is never read), through the access check over the
// program's permission data and a handler that answers with raw bytes of
// any size, to the answers message. Traps when the host refuses a message
// the protocol allows or takes one it forbids (the oracle the hostile web
// process test judges by, tests/shared/protocol_oracle.hpp), when a message
// is not answered with exactly one entry per call, when an answer points
// outside what it carries, or when it hands over an arena range the page
// still holds (two replies in one slot).
//
// Input: a mode byte, then either the serialised GVariant as it is (mode
// even), or parts from which a message is built with the production
// encoder (mode odd): arena id and releases from the next bytes, then calls
// as NAME \0 PAYLOAD \0 ..., each stamped with this run's key. A message
// that breaks the protocol must be refused without an answer.

#include <gio/gunixfdlist.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge_host.hpp"
#include "program_table.hpp"
#include "protocol_oracle.hpp"
#include "shell/acl/access_table.hpp"
#include "shell/ipc/call_dispatcher.hpp"
#include "shell/platform/gtk/bridge/host/call_handling.hpp"
#include "shell/platform/gtk/bridge/wire/calls_message.hpp"
#include "shell/platform/gtk/bridge/wire/replies_message.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace {

using namespace talmire::shell;
using gtk::wire::ReplyKind;

using talmire::test_support::kKey;
constexpr std::string_view kPage = "https://play.talmire.example/play/?client=desktop";

struct NoExit : ipc::ExitRequester {
  void request_exit(int) override {}
};

// Answers model_pack_read with as many bytes as the digest's first number
// says (up to 3 MB), through the call's allocator, as the store does.
bool handler(Invoke& invoke) {
  if (invoke.name != "model_pack_read") return false;
  const auto* value = std::get_if<JsonValue>(&invoke.payload);
  std::size_t size = 0;
  if (value != nullptr) {
    const nlohmann::json& json = value->get();
    if (json.is_object() && json.contains("digest") && json["digest"].is_string()) {
      size = std::strtoul(json["digest"].get<std::string>().c_str(), nullptr, 10) % 3'000'000;
    }
  }
  OwnedBytes bytes = invoke.responder.allocator()(size);
  // No room: the transport answers the call itself.
  if (!bytes.valid() && size > 0) {
    invoke.responder.error("no buffer");
    return true;
  }
  if (bytes.size() != size) __builtin_trap();
  std::memset(bytes.writable().data(), 0x5a, size);
  invoke.responder.raw(std::move(bytes));
  return true;
}

std::string_view next_part(std::string_view& rest) {
  const std::size_t end = rest.find('\0');
  const std::string_view part = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return part;
}

std::uint64_t take_u64(std::string_view& rest) {
  std::uint64_t value = 0;
  const std::size_t n = std::min<std::size_t>(rest.size(), 8);
  std::memcpy(&value, rest.data(), n);
  rest.remove_prefix(n);
  return value;
}

GVariant* built_message(std::string_view rest) {
  const std::uint64_t arena = take_u64(rest) % 8;  // few ids, so releases sometimes match
  std::vector<std::uint64_t> releases;
  for (std::size_t i = 0; i < 2 && rest.size() >= 8; ++i)
    releases.push_back(take_u64(rest) % (2 << 20));
  std::vector<talmire::test_support::TextCall> calls;
  while (!rest.empty()) {
    const std::string_view name = next_part(rest);
    const std::string_view payload = next_part(rest);
    const bool raw = !payload.empty() && payload.front() == 'R';
    calls.push_back({name, kKey, kPage,
                     raw ? gtk::wire::PayloadKind::raw : gtk::wire::PayloadKind::json, payload});
  }
  return talmire::test_support::encode_calls({arena, 0, releases}, calls);
}

// Every answer must make sense to the extension.
void check_answers(const gtk::ReplyParts& parts, std::size_t calls,
                   talmire::test_support::HeldRanges& ranges) {
  const auto replies = gtk::wire::decode_replies(gtk::wire::kRepliesMessage, parts.params.get());
  if (!replies) __builtin_trap();
  const int fd_count = parts.fds ? g_unix_fd_list_get_length(parts.fds.get()) : 0;
  if (replies->arena_fd_index >= fd_count) __builtin_trap();
  // One entry per call, arena ranges inside the arena and none held twice,
  // files among those sent.
  if (!talmire::test_support::answers_each_call(*replies, calls, fd_count, ranges))
    __builtin_trap();
  for (std::size_t i = 0; i < calls; ++i) {
    const auto entry = replies->at(i);
    switch (entry.kind) {
      case ReplyKind::raw_arena:
      case ReplyKind::raw_file:
        break;
      case ReplyKind::json:
      case ReplyKind::error:
        if (!nlohmann::json::accept(std::string_view(
                reinterpret_cast<const char*>(entry.bytes.data()), entry.bytes.size()))) {
          __builtin_trap();
        }
        break;
      case ReplyKind::raw:
      case ReplyKind::none:
        break;
      case ReplyKind::again:
        // Sent again by the page once it has given room back: no bytes.
        if (!entry.bytes.empty()) __builtin_trap();
        break;
      default:
        __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::size_t kArenaSize = 2 << 20;
  static gtk::ReplyChannel channel(kArenaSize);
  static NoExit exit;
  static ipc::CallDispatcher dispatcher(talmire::test_support::program_table(), std::string(kKey),
                                        handler, exit);
  static talmire::test_support::HeldRanges ranges(kArenaSize);

  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  GVariant* message = nullptr;
  if ((data[0] & 1) != 0) {
    message = built_message(rest);
  } else {
    GBytes* bytes = g_bytes_new(rest.data(), rest.size());
    message = g_variant_new_from_bytes(G_VARIANT_TYPE(gtk::wire::kCallsType), bytes, FALSE);
    g_bytes_unref(bytes);
  }
  const gtk::GVariantPtr params(g_variant_ref_sink(message));
  const gsize calls =
      g_variant_n_children(gtk::GVariantPtr(g_variant_get_child_value(params.get(), 3)).get());

  const bool breaks = talmire::test_support::breaks_the_protocol(
      params.get(), talmire::test_support::holds_of(channel));
  const gtk::CallOrigin origin{"main", "main", std::string(kPage)};
  const auto delivered = talmire::test_support::deliver(
      params.get(), origin, channel, [](IncomingCall call, Responder responder) {
        dispatcher.handle(std::move(call), std::move(responder));
      });
  // Refused whole with no answer exactly when the protocol says so;
  // otherwise answered once.
  const std::size_t sent = delivered.sent.size();
  if (breaks ? delivered.outcome != gtk::CallsOutcome::breach || sent != 0
             : delivered.outcome != gtk::CallsOutcome::handled || sent != 1) {
    __builtin_trap();
  }
  if (delivered.outcome == gtk::CallsOutcome::handled) ranges.released(params.get());
  for (const auto& parts : delivered.sent) check_answers(parts, calls, ranges);
  return 0;
}
