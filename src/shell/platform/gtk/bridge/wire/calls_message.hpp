#pragma once
// The calls message (wire_format.hpp): its one encoder, used by the
// extension, and its one decoder, used by the host. The decoder trusts
// nothing: a message that breaks the protocol is refused whole, before any
// call in it is looked at as a call.

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "shell/platform/gtk/bridge/wire/wire_format.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk::wire {

// One call's fields, borrowed.
struct CallFields {
  std::span<const std::byte> name;
  std::span<const std::byte> key;
  std::span<const std::byte> document_url;
  PayloadKind kind = PayloadKind::json;
  std::span<const std::byte> payload;

  // What the call counts against kMaxCallBytes: every field.
  [[nodiscard]] std::size_t size() const noexcept {
    return name.size() + key.size() + document_url.size() + payload.size();
  }
};

// The fixed reason of the first field of `call` beyond its limit
// (wire_format.hpp), or null when every field is within.
const char* field_fault(const CallFields& call) noexcept;

// What travels beside the calls.
struct CallsHeader {
  std::uint64_t arena_id = 0;               // the arena the page maps, 0 for none
  std::uint64_t unmappable_arena_id = 0;    // an arena the page could not map, 0 for none
  std::span<const std::uint64_t> releases;  // arena slots the page gives back
};

// A new floating kCallType value holding a copy of `call`.
GVariant* encode_call(const CallFields& call);
// A new floating kCallsType value: `header` and the calls (each of
// kCallType; references are taken). Checks no limit: the extension keeps
// them (CallOutbox), and tests send what a compromised page would.
GVariant* encode_calls(const CallsHeader& header, std::span<GVariant* const> calls);

// A calls message that passed every check, its fields borrowed from the
// message it holds.
struct DecodedCalls {
  GVariantPtr message;
  CallsHeader header;
  std::vector<CallFields> calls;  // at most kMaxCallsPerMessage
};

enum class CallsFault {
  not_calls,  // another message name, or not this shape: not ours to read
  breach,     // ours, but no real extension sends it (see decode_calls)
};

// The calls of `params` if `name` names the calls message. A breach: more
// than kMaxCallsPerMessage calls, a payload kind that does not exist, a
// field beyond its limit (field_fault), or calls whose fields together
// exceed kMaxCallBytes. Costs time in the
// number of calls up to the first fault, and no copy.
std::expected<DecodedCalls, CallsFault> decode_calls(const char* name, GVariant* params);

}  // namespace talmire::shell::gtk::wire
