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
// (the call was dropped). again: the reply's bytes found no room in shared
// memory (the arena and the page's reply-file budget are taken); the page
// side sends the call again, after the slots and files it gives back, so
// that large bytes never travel inline.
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
  again = 6,
};

// Limits per field of one call, far above any real call (the commands take
// a digest and a code), so that nothing a page sends makes the host parse,
// copy or echo much. The page side refuses a call beyond them at once with
// the field's fixed reason; the host treats one beyond them as a breach.
inline constexpr std::size_t kMaxNameBytes = 512;
// The key is the run's invoke key: exactly this long, no other length.
inline constexpr std::size_t kKeyBytes = 64;
inline constexpr std::size_t kMaxDocumentUrlBytes = std::size_t{8} * 1024;
// JSON text or raw bytes.
inline constexpr std::size_t kMaxPayloadBytes = std::size_t{1024} * 1024;

// The most the calls of one message may carry, every field of every call
// counted: a bound on what one message makes the host copy on its main
// thread. A call within the field limits always fits; the page side starts
// a new message past it.
inline constexpr std::size_t kMaxCallBytes = std::size_t{4} * 1024 * 1024;

// A page's calls leave in messages of at most this many calls; replies
// carry at most this many memory files each (beyond, bytes go inline), well
// under what one message may pass.
inline constexpr std::size_t kMaxCallsPerMessage = 64;
inline constexpr std::size_t kMaxFilesPerMessage = 64;

// The most calls one page may have on their way: sent and not yet answered.
// The page side's outbox waits beyond it; one call more is a breach.
inline constexpr std::size_t kMaxCallsInFlight = 128;

// Fixed reasons a call fails with when the bridge itself cannot carry it.
// A call beyond a field's limit:
inline constexpr const char* kNameTooLong = "Call too large: its name exceeds 512 bytes";
inline constexpr const char* kKeyMalformed = "Call refused: its key is malformed";
inline constexpr const char* kAddressTooLong =
    "Call too large: its document address exceeds 8 KiB";
inline constexpr const char* kPayloadTooLarge = "Call too large: its payload exceeds 1 MiB";
// A reply the page side cannot read, map or hold:
inline constexpr const char* kReplyMalformed = "Host reply malformed";
inline constexpr const char* kReplyUnmappable = "Host reply could not be mapped";
inline constexpr const char* kReplyNoMemory = "Host reply too large for memory";
// No reply will come (the host is gone or dropped the message whole):
inline constexpr const char* kReplyNeverCame = "Host reply did not come";

}  // namespace talmire::shell::gtk::wire
