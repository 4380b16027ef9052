#pragma once
// The user messages between the web-process extension and the UI process:
// names, shapes, limits and fixed reasons. Both processes build and read
// them only through calls_message.hpp and replies_message.hpp.

#include <cstddef>
#include <cstdint>

#include "shell/page/transport_name.hpp"

namespace talmire::shell::gtk::wire {

// The function the extension puts on the main frame's global object, under
// the name the page library takes it by.
using shell::kTransportName;

// The calls a page made in one task, in one message:
//   (arena id the page maps or 0, arena id the page could not map or 0,
//    arena slots the page gives back, bytes of reply files it has closed,
//    [(name, key, document URL, payload kind, payload)])
// Texts travel as bytes with their length, so a NUL inside a name stays
// part of it.
inline constexpr const char* kCallsMessage = "talmire.calls";
inline constexpr const char* kCallsType = "(ttatta(ayayayyay))";
inline constexpr const char* kCallType = "(ayayayyay)";

// The answers, one per call and in the same order:
//   (arena id, index of the arena's descriptor in the fd list or -1,
//    [(reply kind, bytes, a, b)])
// json and error: bytes hold JSON text. raw: bytes inline. raw_file: the
// bytes are in the sealed memory file at fd index a, b bytes long.
// raw_arena: the bytes are in the arena at offset a, b bytes long; the page
// gives the slot back with a later message. none: the host answers nothing
// (the call was dropped).
inline constexpr const char* kRepliesMessage = "talmire.replies";
inline constexpr const char* kRepliesType = "(tia(yaytt))";
inline constexpr const char* kReplyType = "(yaytt)";

enum class PayloadKind : std::uint8_t { json = 0, raw = 1 };
enum class ReplyKind : std::uint8_t {
  json = 0,
  error = 1,
  raw = 2,
  raw_file = 3,
  raw_arena = 4,
  none = 5,
};

// The most the calls of one message may carry, every field of every call
// counted (name, key, document address, payload): far above any real call,
// and a bound on what one message can make the host copy. A single call
// beyond it never leaves the page.
inline constexpr std::size_t kMaxCallBytes = std::size_t{64} * 1024 * 1024;

// A page's calls leave in messages of at most this many calls; replies
// carry at most this many memory files each (beyond, bytes go inline), well
// under what one message may pass.
inline constexpr std::size_t kMaxCallsPerMessage = 64;
inline constexpr std::size_t kMaxFilesPerMessage = 64;

// Fixed reasons a call fails with when the bridge itself cannot carry it.
// A call beyond kMaxCallBytes:
inline constexpr const char* kCallTooLarge = "Call too large: its fields exceed 64 MiB";
// A reply the page side cannot read, map or hold:
inline constexpr const char* kReplyMalformed = "Host reply malformed";
inline constexpr const char* kReplyUnmappable = "Host reply could not be mapped";
inline constexpr const char* kReplyNoMemory = "Host reply too large for memory";
// No reply will come (the host is gone or dropped the message whole):
inline constexpr const char* kReplyNeverCame = "Host reply did not come";

}  // namespace talmire::shell::gtk::wire
