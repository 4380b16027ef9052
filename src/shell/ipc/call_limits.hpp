#pragma once
// The bounds on what a page may send in its calls, and the fixed reasons a
// call beyond one fails with. Every backend's transport checks them before
// anything else reads the call; the reasons name each limit from its
// constant.

#include <cstddef>

#include "shell/core/fixed_text.hpp"

namespace talmire::shell::ipc {

// Limits per field of one call, far above any real call (the commands take
// a digest and a code), so that nothing a page sends makes the UI parse,
// copy or echo much. A transport refuses a call beyond them in the page, at
// once, with the field's reason; the UI treats one beyond them as a breach.
inline constexpr std::size_t kMaxNameBytes = 512;
// The key is the run's invoke key: every key is exactly this long.
inline constexpr std::size_t kKeyBytes = 64;
inline constexpr std::size_t kMaxDocumentUrlBytes = std::size_t{8} * 1024;
// JSON text or raw bytes.
inline constexpr std::size_t kMaxPayloadBytes = std::size_t{1024} * 1024;
// How deeply arrays and objects may nest in a JSON payload.
inline constexpr std::size_t kMaxPayloadDepth = 64;
// How many values (member names included) a JSON payload may hold. What the
// reader builds is about 100 bytes a value at most (an object member in its
// tree), so one payload costs at most about 6.5 MiB however it is written,
// and four read at once stay far under the UI's bound (without it, 1 MiB
// of empty objects costs 28 MiB).
inline constexpr std::size_t kMaxPayloadValues = 65536;

// The most the calls of one message may carry, every field of every call
// counted: a bound on what one message makes the UI copy on its main
// thread. A call within the field limits always fits.
inline constexpr std::size_t kMaxCallBytes = std::size_t{4} * 1024 * 1024;

// The most calls one page may have on their way: sent and not yet answered,
// whichever of its documents sent them. A transport holds further calls in
// the page; one call more is a breach.
inline constexpr std::size_t kMaxCallsInFlight = 128;
// The most bytes of calls (every field, as kMaxCallBytes counts them) one
// page may have on their way, likewise: what the UI holds of a page's calls
// at once, whatever they carry. Twice a full message, so that a message
// always fits once the one before is answered.
inline constexpr std::size_t kMaxCallBytesInFlight = 2 * kMaxCallBytes;

namespace reason {

using Text = FixedText<64>;

constexpr Text too_large(const char* field, std::size_t limit) {
  Text text("Call too large: its ");
  text.append(field).append(" exceeds ").append_bytes(limit);
  return text;
}

inline constexpr Text kNameTooLong = too_large("name", kMaxNameBytes);
inline constexpr Text kAddressTooLong = too_large("document address", kMaxDocumentUrlBytes);
inline constexpr Text kPayloadTooLarge = too_large("payload", kMaxPayloadBytes);

}  // namespace reason

// Fixed reasons of a call beyond a field's limit.
inline constexpr const char* kNameTooLong = reason::kNameTooLong.c_str();
inline constexpr const char* kKeyMalformed = "Call refused: its key is malformed";
inline constexpr const char* kAddressTooLong = reason::kAddressTooLong.c_str();
inline constexpr const char* kPayloadTooLarge = reason::kPayloadTooLarge.c_str();
inline constexpr const char* kPayloadTooDeep = "Call payload nested too deeply";
inline constexpr const char* kPayloadTooManyValues = "Call payload holds too many values";

}  // namespace talmire::shell::ipc
