#pragma once
// The user messages between the web-process extension and the UI process:
// names, shapes, limits and fixed reasons. Both processes build and read
// them only through calls_message.hpp and replies_message.hpp.

#include <cstddef>
#include <cstdint>

#include "shell/ipc/call_limits.hpp"
#include "shell/page/transport_name.hpp"

namespace talmire::shell::gtk::wire {

// The function the extension puts on the main frame's global object, under
// the name the page library takes it by.
using shell::kTransportName;

// The calls a page made in one task, in one message:
//   (arena id the page maps or 0, arena id the page could not map or 0,
//    arena slots the page gives back,
//    [(name, key, document URL, payload kind, payload)])
// Texts travel as bytes with their length, so a NUL inside a name stays
// part of it.
inline constexpr const char* kCallsMessage = "talmire.calls";
inline constexpr const char* kCallsType = "(ttata(ayayayyay))";
inline constexpr const char* kCallType = "(ayayayyay)";

// The answers, one per call and in the same order:
//   (arena id, index of the arena's descriptor in the fd list or -1,
//    [(reply kind, bytes, a, b)])
// json and error: bytes hold JSON text. raw: bytes inline. raw_file: the
// bytes are in the sealed memory file at fd index a, b bytes long.
// raw_arena: the bytes are in the arena at offset a, b bytes long; the page
// gives the slot back with a later message. none: the host answers nothing
// (the call was dropped). again: the reply's bytes found no room in shared
// memory (the arena is taken, and the web process's reply-file budget), and
// nothing was made for them; the extension sends the call again, after the
// slots it gives back, so that large bytes never travel inline. The
// extension closes a reply file once copied out and says nothing of it:
// the host never counts on it.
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

// The neutral call limits and the reasons a call beyond one fails with
// (ipc/call_limits.hpp). The extension refuses a call beyond a field's
// limit at once with that field's reason and starts a new message before
// kMaxCallBytes; the host treats a message beyond them as a breach.
using ipc::kAddressTooLong;
using ipc::kKeyBytes;
using ipc::kKeyMalformed;
using ipc::kMaxCallBytes;
using ipc::kMaxCallBytesInFlight;
using ipc::kMaxCallsInFlight;
using ipc::kMaxDocumentUrlBytes;
using ipc::kMaxNameBytes;
using ipc::kMaxPayloadBytes;
using ipc::kNameTooLong;
using ipc::kPayloadTooLarge;

// A page's calls leave in messages of at most this many calls; replies
// carry at most this many memory files each (beyond, bytes go inline), well
// under what one message may pass.
inline constexpr std::size_t kMaxCallsPerMessage = 64;
inline constexpr std::size_t kMaxFilesPerMessage = 64;

// Fixed reasons a call fails with when the bridge itself cannot carry it.
// A reply the extension cannot read, map or hold:
inline constexpr const char* kReplyMalformed = "Host reply malformed";
inline constexpr const char* kReplyUnmappable = "Host reply could not be mapped";
inline constexpr const char* kReplyNoMemory = "Host reply too large for memory";
// No reply will come (the host is gone or dropped the message whole):
inline constexpr const char* kReplyNeverCame = "Host reply did not come";

}  // namespace talmire::shell::gtk::wire
