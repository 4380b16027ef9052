#pragma once
// A page's lane beside the engine's user messages: a pair of sequenced-
// packet sockets, one end in each process, for calls messages and their
// replies that fit one packet. A user message passes the engine's IPC
// thread and main loop in each process; a packet wakes only the reader's
// main loop (a 141-byte read's round trip: 0.19 ms by user messages).
// Packets carry bytes only, never descriptors: what needs a file goes the
// engine's way.

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "shell/platform/gtk/bridge/wire/unique_fd.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk::wire {

// The most one packet holds, its header included: a batch's number.
inline constexpr std::size_t kLanePacketBytes = 64 * 1024;
inline constexpr std::size_t kLaneHeaderBytes = sizeof(std::uint64_t);

// The UI process hands the web process its end in this user message's fd
// list (index 0), with no parameters.
inline constexpr const char* kLaneMessage = "talmire.lane";
// A reply to calls that came by the lane, when it does not fit a packet
// or carries files: (batch number, replies of kRepliesType).
inline constexpr const char* kLaneRepliesMessage = "talmire.lane-replies";
inline constexpr const char* kLaneRepliesType = "(t(tia(yaytt)))";

struct LanePair {
  UniqueFd ui;
  UniqueFd web;
};
// Both ends non-blocking and closed on exec; nothing when the system
// refuses.
[[nodiscard]] std::optional<LanePair> make_lane_pair();

enum class LaneSend {
  sent,
  no_room,  // too large for a packet, or the peer's queue is full: go the engine's way
  closed,   // the other end is gone
};
// The parameters of kLaneRepliesMessage: `replies` (of kRepliesType, its
// reference taken) for `batch`. Floating.
[[nodiscard]] GVariant* encode_lane_replies(std::uint64_t batch, GVariant* replies);
struct LaneReplies {
  std::uint64_t batch = 0;
  GVariantPtr replies;  // of kRepliesType
};
// Nothing when `params` is not of kLaneRepliesType.
[[nodiscard]] std::optional<LaneReplies> decode_lane_replies(GVariant* params);

// One packet: `batch`, then `message` serialized.
[[nodiscard]] LaneSend send_lane_packet(int fd, std::uint64_t batch, GVariant* message);

enum class LaneRead {
  packet,
  none,    // nothing waiting
  closed,  // the other end is gone and everything it sent is read
  fault,   // a packet no sender of ours makes: cut short, too large, with descriptors
};
struct LanePacket {
  std::uint64_t batch = 0;
  GBytesPtr body;  // the serialized message, a copy of its own
};
// Reads at most one packet into `out`, into `buffer` (kLanePacketBytes + 1
// bytes, kept by the caller) first. Descriptors sent along are closed.
[[nodiscard]] LaneRead read_lane_packet(int fd, std::vector<std::byte>& buffer, LanePacket& out);

}  // namespace talmire::shell::gtk::wire
