#pragma once
// The bridge protocol's rules for one calls message, written apart from the
// host's decoder, as the test programs and the fuzz targets judge the host
// by them: whether a message breaks the protocol (the host must refuse it
// whole, a breach) given what the page holds when it arrives, and whether
// an answers message is one the page side can take (one entry per call,
// arena ranges inside the arena and never overlapping a range the page
// still holds).

#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <span>
#include <vector>

#include "shell/platform/gtk/bridge/host/reply_channel.hpp"
#include "shell/platform/gtk/bridge/wire/calls_message.hpp"
#include "shell/platform/gtk/bridge/wire/replies_message.hpp"
#include "shell/platform/gtk/bridge/wire/wire_format.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::test_support {

namespace gtk = shell::gtk;

// What the page holds when a message arrives, as the host has counted it.
struct PageHolds {
  std::size_t calls_in_flight = 0;                                 // sent and not yet answered
  std::size_t bytes_in_flight = 0;                                 // their fields' bytes
  std::vector<std::pair<std::uint64_t, std::size_t>> arena_slots;  // (arena id, slots held)
};

inline PageHolds holds_of(const gtk::ReplyChannel& channel) {
  PageHolds holds{channel.in_flight()->calls.load(), channel.in_flight()->bytes.load(), {}};
  if (const auto live = channel.arena())
    holds.arena_slots.emplace_back(live->id(), live->held_slots());
  if (const auto& retiring = channel.retiring()) {
    holds.arena_slots.emplace_back(retiring->id(), retiring->held_slots());
  }
  return holds;
}

// Whether the calls message `message` (of wire::kCallsType) breaks the
// protocol: more than kMaxCallsPerMessage calls, or more calls or bytes
// than the page may still have in flight; a payload kind that does not
// exist; a field past its limit; fields past kMaxCallBytes together; more
// releases than it holds slots of the arena it names. Reads the sizes of
// the fields, never their bytes.
inline bool breaks_the_protocol(GVariant* message, const PageHolds& holds) {
  const gtk::GVariantPtr arena(g_variant_get_child_value(message, 0));
  const gtk::GVariantPtr releases(g_variant_get_child_value(message, 2));
  const std::size_t released = g_variant_n_children(releases.get());
  for (const auto& [id, held] : holds.arena_slots) {
    if (id == g_variant_get_uint64(arena.get()) && released > held) return true;
  }
  const gtk::GVariantPtr calls(g_variant_get_child_value(message, 3));
  const gsize count = g_variant_n_children(calls.get());
  if (count > gtk::wire::kMaxCallsPerMessage) return true;
  if (count > gtk::wire::kMaxCallsInFlight -
                  std::min(holds.calls_in_flight, gtk::wire::kMaxCallsInFlight)) {
    return true;
  }
  std::size_t total = 0;
  for (gsize i = 0; i < count; ++i) {
    const gtk::GVariantPtr call(g_variant_get_child_value(calls.get(), i));
    const gtk::GVariantPtr kind(g_variant_get_child_value(call.get(), 3));
    const auto byte = g_variant_get_byte(kind.get());
    if (byte != static_cast<guchar>(gtk::wire::PayloadKind::json) &&
        byte != static_cast<guchar>(gtk::wire::PayloadKind::raw)) {
      return true;
    }
    // name, key, document address, -, payload
    constexpr std::size_t kLimits[] = {gtk::wire::kMaxNameBytes, gtk::wire::kKeyBytes,
                                       gtk::wire::kMaxDocumentUrlBytes, 0,
                                       gtk::wire::kMaxPayloadBytes};
    for (gsize part = 0; part < std::size(kLimits); ++part) {
      if (part == 3) continue;
      const gtk::GVariantPtr bytes(g_variant_get_child_value(call.get(), part));
      const gsize size = g_variant_get_size(bytes.get());
      if (part == 1 ? size != kLimits[part] : size > kLimits[part]) return true;
      total += size;
    }
  }
  return total > gtk::wire::kMaxCallBytes ||
         total > gtk::wire::kMaxCallBytesInFlight -
                     std::min(holds.bytes_in_flight, gtk::wire::kMaxCallBytesInFlight);
}

// The arena ranges the page holds, by arena: what answers handed over and
// the page did not give back yet. Fed every message the host took and
// every answer it sent, it says whether an answer hands over a range that
// is held already (two replies in one slot), or lies outside the arena.
class HeldRanges {
 public:
  explicit HeldRanges(std::size_t arena_size) : arena_size_(arena_size) {}

  // The host took a message with these releases of arena `arena_id`.
  void released(std::uint64_t arena_id, std::span<const std::uint64_t> offsets) {
    auto held = held_.find(arena_id);
    if (held == held_.end()) return;
    for (const auto offset : offsets) held->second.erase(offset);
  }
  void released(GVariant* calls_message) {
    const gtk::GVariantPtr arena(g_variant_get_child_value(calls_message, 0));
    const gtk::GVariantPtr releases(g_variant_get_child_value(calls_message, 2));
    gsize count = 0;
    const auto* offsets = static_cast<const std::uint64_t*>(
        g_variant_get_fixed_array(releases.get(), &count, sizeof(std::uint64_t)));
    if (offsets != nullptr) released(g_variant_get_uint64(arena.get()), {offsets, count});
  }

  // An answer handed over [offset, offset + length) of arena `arena_id`:
  // false when that lies outside the arena or overlaps a range held.
  [[nodiscard]] bool handed(std::uint64_t arena_id, std::uint64_t offset, std::uint64_t length) {
    if (offset > arena_size_ || length > arena_size_ - offset) return false;
    if (length == 0) return true;
    auto& held = held_[arena_id];
    const auto after = held.lower_bound(offset);
    if (after != held.end() && after->first < offset + length) return false;
    if (after != held.begin() && std::prev(after)->first + std::prev(after)->second > offset)
      return false;
    held.emplace(offset, length);
    return true;
  }

 private:
  std::size_t arena_size_;
  std::map<std::uint64_t, std::map<std::uint64_t, std::uint64_t>> held_;  // arena: offset -> length
};

// Whether `replies` is a good answer to a message of `calls` calls: one
// entry per call, each arena range handed over fresh (HeldRanges), each
// file entry naming a descriptor the message carries.
inline bool answers_each_call(const gtk::wire::DecodedReplies& replies, std::size_t calls,
                              int fd_count, HeldRanges& ranges) {
  if (replies.size() != calls) return false;
  for (std::size_t i = 0; i < calls; ++i) {
    const auto entry = replies.at(i);
    if (entry.kind == gtk::wire::ReplyKind::raw_arena &&
        !ranges.handed(replies.arena_id, entry.a, entry.b)) {
      return false;
    }
    if (entry.kind == gtk::wire::ReplyKind::raw_file &&
        entry.a >= static_cast<std::uint64_t>(fd_count)) {
      return false;
    }
  }
  return true;
}

}  // namespace talmire::test_support
