// A page object's lane, both ends: what one packet may be, what the reader
// does with packets no extension of ours sends (descriptors closed, the
// lane ended, the breach said), and the host's end on a main loop.

#include "shell/platform/gtk/bridge/host/call_lane.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "shell/platform/gtk/bridge/wire/calls_message.hpp"
#include "shell/platform/gtk/bridge/wire/lane_socket.hpp"
#include "shell/platform/gtk/bridge/wire/replies_message.hpp"
#include "shell/platform/gtk/bridge/wire/variant_bytes.hpp"
#include "shell/platform/gtk/bridge/wire/wire_format.hpp"

namespace talmire::shell::gtk {
namespace {

using wire::LaneRead;
using wire::LaneSend;

// A packet of raw bytes, with `fd` passed along when not -1.
void send_raw(int socket, const std::vector<std::byte>& bytes, int fd = -1) {
  // iovec has no const form, but sendmsg only reads from the bytes.
  iovec part{const_cast<std::byte*>(bytes.data()), bytes.size()};
  // Aligned as a cmsghdr because CMSG_FIRSTHDR returns a pointer of that type into this buffer.
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  if (fd >= 0) {
    header.msg_control = control.data();
    header.msg_controllen = control.size();
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  }
  // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would kill the test
  // program. A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(sendmsg(socket, &header, MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

std::vector<std::byte> packet_of(std::size_t size) { return std::vector<std::byte>(size); }

// An empty calls message, for tests that care about the lane and not about the calls. Each caller
// takes it over with g_variant_ref_sink.
GVariant* small_calls() {
  const wire::CallsHeader header{0, 0, {}};
  return wire::encode_calls(header, {});
}

TEST(LaneSocket, ReadsWhatTheSenderMadeAndRefusesEveryOtherPacket) {
  // Both bounds are inclusive: exactly kLaneHeaderBytes and exactly kLanePacketBytes are packets,
  // one byte less or more is a fault. A descriptor makes a fault of a size that passes without
  // one.
  const struct {
    const char* what;
    std::size_t size;
    bool with_fd;
    LaneRead read;
  } cases[] = {
      {"a header and a body", wire::kLaneHeaderBytes + 16, false, LaneRead::packet},
      {"a header alone", wire::kLaneHeaderBytes, false, LaneRead::packet},
      {"the largest packet", wire::kLanePacketBytes, false, LaneRead::packet},
      {"shorter than the header", wire::kLaneHeaderBytes - 1, false, LaneRead::fault},
      {"one byte past the largest", wire::kLanePacketBytes + 1, false, LaneRead::fault},
      {"far past the largest", 3 * wire::kLanePacketBytes, false, LaneRead::fault},
      {"with a descriptor", wire::kLaneHeaderBytes + 16, true, LaneRead::fault},
  };
  // Each case gets its own pair, so a fault in one cannot affect the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto pair = wire::make_lane_pair();
    ASSERT_TRUE(pair);
    // Room for the largest case, which no sender of ours makes.
    const int room = static_cast<int>(8 * wire::kLanePacketBytes);
    ASSERT_EQ(setsockopt(pair->web.get(), SOL_SOCKET, SO_SNDBUF, &room, sizeof room), 0);
    std::array<int, 2> pipe_ends{-1, -1};
    // Non-blocking, so that a leaked writer makes the read below fail with -1 instead of hanging
    // the test.
    ASSERT_EQ(pipe2(pipe_ends.data(), O_CLOEXEC | O_NONBLOCK), 0);
    const wire::UniqueFd read_end(pipe_ends[0]);
    wire::UniqueFd write_end(pipe_ends[1]);
    send_raw(pair->web.get(), packet_of(c.size), c.with_fd ? write_end.get() : -1);
    // Our own writer has to go before the check; after this only the copy passed in the packet
    // could keep the pipe open.
    write_end.reset();

    std::vector<std::byte> buffer;
    wire::LanePacket packet;
    EXPECT_EQ(wire::read_lane_packet(pair->ui.get(), buffer, packet), c.read);
    if (c.read == LaneRead::packet) {
      // The body is what follows the header: 16 bytes in the first case, none for a header alone.
      EXPECT_EQ(g_bytes_get_size(packet.body.get()), c.size - wire::kLaneHeaderBytes);
    }
    // The descriptor sent along is closed by the reader: the pipe has no
    // writer left (end of file, not "would block").
    std::array<char, 1> byte{};
    EXPECT_EQ(read(read_end.get(), byte.data(), byte.size()), 0);
  }
}

TEST(LaneSocket, SaysNothingWaitingThenTheEndOnceThePeerHasGone) {
  auto pair = wire::make_lane_pair();
  ASSERT_TRUE(pair);
  std::vector<std::byte> buffer;
  wire::LanePacket packet;
  // An empty queue with a live peer gives none and returns at once; closed is kept for a peer that
  // has gone.
  EXPECT_EQ(wire::read_lane_packet(pair->ui.get(), buffer, packet), LaneRead::none);
  const GVariantPtr calls(g_variant_ref_sink(small_calls()));
  ASSERT_EQ(wire::send_lane_packet(pair->web.get(), 42, calls.get()), LaneSend::sent);
  pair->web.reset();
  // What was sent before the end is still read.
  ASSERT_EQ(wire::read_lane_packet(pair->ui.get(), buffer, packet), LaneRead::packet);
  EXPECT_EQ(packet.batch, 42U);
  EXPECT_EQ(g_bytes_get_size(packet.body.get()), g_variant_get_size(calls.get()));
  EXPECT_EQ(wire::read_lane_packet(pair->ui.get(), buffer, packet), LaneRead::closed);
  // The other direction notices as well: sending to the closed end reports it as a result.
  EXPECT_EQ(wire::send_lane_packet(pair->ui.get(), 1, calls.get()), LaneSend::closed);
}

TEST(LaneSocket, LeavesToTheEngineWhatDoesNotFitOrFindsTheQueueFull) {
  auto pair = wire::make_lane_pair();
  ASSERT_TRUE(pair);
  // The largest body is the packet limit less the header, so this one is a single byte too long.
  std::vector<std::byte> big(wire::kLanePacketBytes - wire::kLaneHeaderBytes + 1);
  // A byte array serialises to exactly its elements, which lets the test set the body size to the
  // byte.
  const GVariantPtr too_big(g_variant_ref_sink(
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, big.data(), big.size(), 1)));
  EXPECT_EQ(wire::send_lane_packet(pair->web.get(), 1, too_big.get()), LaneSend::no_room);

  // A reader that never reads: the sender is told no room, never blocked.
  big.resize(wire::kLanePacketBytes - wire::kLaneHeaderBytes);
  const GVariantPtr largest(g_variant_ref_sink(
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, big.data(), big.size(), 1)));
  int sent = 0;
  LaneSend last = LaneSend::sent;
  // The cap of 1000 ends the loop even if the queue never fills; the last check then tells a full
  // queue from a cap that was reached.
  while (sent < 1000 &&
         (last = wire::send_lane_packet(pair->web.get(), 1, largest.get())) == LaneSend::sent) {
    ++sent;
  }
  EXPECT_EQ(last, LaneSend::no_room);
  EXPECT_LT(sent, 1000);
}

TEST(LaneSocket, RepliesThatMissTheLaneNameTheirBatch) {
  wire::RepliesEncoder encoder;
  encoder.add(wire::ReplyKind::json, wire::byte_array(std::string_view("{}")));
  const GVariantPtr replies = encoder.finish(0, -1);
  // Wraps finished replies together with a batch number, so that the receiver can match them to
  // their calls without the lane.
  const GVariantPtr params(g_variant_ref_sink(wire::encode_lane_replies(77, replies.get())));
  const auto decoded = wire::decode_lane_replies(params.get());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->batch, 77U);
  // Compares by value, as the decoded replies need not be the same object.
  EXPECT_TRUE(g_variant_equal(decoded->replies.get(), replies.get()));
  // Of another shape: nothing.
  EXPECT_FALSE(wire::decode_lane_replies(replies.get()));
  EXPECT_FALSE(wire::decode_lane_replies(nullptr));
}

// The host's end on the test's main loop.
class HostLane : public ::testing::Test {
 protected:
  // The handler's result decides: true accepts the calls, false refuses them and is a breach. open
  // also fills web_ with the web process's end, through which the tests send.
  void open_lane(CallLane::OnCalls on_calls) {
    lane_ = CallLane::open(
        std::move(on_calls),
        [this] {
          ++breaches_;
          // The owner lets go of its lane in its breach, as the bridge does.
          lane_.reset();
        },
        web_);
    ASSERT_TRUE(lane_);
    ASSERT_TRUE(web_.valid());
  }
  // Runs the loop until nothing is left to do.
  static void settle() {
    // Each iteration is non-blocking and returns FALSE when nothing was ready; the cap of 100
    // stops a source that stays ready for ever.
    for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE) != FALSE; ++i) {
    }
  }

  std::shared_ptr<CallLane> lane_;
  wire::UniqueFd web_;
  int breaches_ = 0;
};

TEST_F(HostLane, HandsOnEachCallsPacketAndAnswersByTheLane) {
  std::vector<std::uint64_t> batches;
  // The lambda holds the test's locals by reference while lane_ lives on in the fixture, so the
  // loop must not run once the test body has ended.
  open_lane([&](std::uint64_t batch, GVariant* calls) {
    EXPECT_TRUE(g_variant_is_of_type(calls, G_VARIANT_TYPE(wire::kCallsType)));
    batches.push_back(batch);
    return true;
  });
  const GVariantPtr calls(g_variant_ref_sink(small_calls()));
  for (const std::uint64_t batch : {7U, 8U, 9U}) {
    ASSERT_EQ(wire::send_lane_packet(web_.get(), batch, calls.get()), LaneSend::sent);
  }
  // Until the loop runs, the three packets just wait in the socket.
  settle();
  EXPECT_EQ(batches, (std::vector<std::uint64_t>{7, 8, 9}));
  EXPECT_EQ(breaches_, 0);
  // Batch 8 is the middle one: an answer may name any batch, not just the first or the last. The
  // calls message serves as the body, since this checks only the batch number.
  ASSERT_EQ(lane_->send(8, calls.get()), LaneSend::sent);
  std::vector<std::byte> buffer;
  wire::LanePacket packet;
  ASSERT_EQ(wire::read_lane_packet(web_.get(), buffer, packet), LaneRead::packet);
  EXPECT_EQ(packet.batch, 8U);
}

TEST_F(HostLane, ReadsAFewPacketsATurnSoThatTheLoopGetsOn) {
  int seen = 0;
  // The comma expression counts the packet and then accepts it.
  open_lane([&](std::uint64_t, GVariant*) { return ++seen, true; });
  const GVariantPtr calls(g_variant_ref_sink(small_calls()));
  // Three turns' worth is queued before the loop runs, so the socket must hold it all; a much
  // larger kPacketsPerTurn could make these sends report no_room.
  for (int i = 0; i < 3 * CallLane::kPacketsPerTurn; ++i) {
    ASSERT_EQ(wire::send_lane_packet(web_.get(), 1, calls.get()), LaneSend::sent);
  }
  // Exactly one turn. A reader that drained the socket would have seen all the packets here, not a
  // third of them.
  ASSERT_NE(g_main_context_iteration(nullptr, FALSE), FALSE);
  EXPECT_EQ(seen, CallLane::kPacketsPerTurn);
  settle();
  // The remainder arrives with no new send to wake the loop, so stopping early loses nothing.
  EXPECT_EQ(seen, 3 * CallLane::kPacketsPerTurn);
}

TEST_F(HostLane, AForeignPacketOrRefusedCallsAreABreachThatEndsTheLane) {
  const struct {
    const char* what;
    bool refused;  // the handler refuses well-formed calls
    std::size_t bytes;
  } cases[] = {
      {"cut short", false, 3},
      {"too large", false, 2 * wire::kLanePacketBytes},
      {"refused by the handler", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so the count starts afresh; open_lane replaces the lane and
    // web_.
    breaches_ = 0;
    int seen = 0;
    open_lane([&](std::uint64_t, GVariant*) { return ++seen, !c.refused; });
    // The oversized packet is twice the limit and must get past the sender's buffer to reach the
    // reader.
    const int room = static_cast<int>(8 * wire::kLanePacketBytes);
    ASSERT_EQ(setsockopt(web_.get(), SOL_SOCKET, SO_SNDBUF, &room, sizeof room), 0);
    const GVariantPtr calls(g_variant_ref_sink(small_calls()));
    if (c.refused) {
      ASSERT_EQ(wire::send_lane_packet(web_.get(), 1, calls.get()), LaneSend::sent);
    } else {
      send_raw(web_.get(), packet_of(c.bytes));
    }
    // Sent after the breach: never read.
    ASSERT_EQ(wire::send_lane_packet(web_.get(), 2, calls.get()), LaneSend::sent);
    settle();
    // One breach, although a second packet was waiting behind the first.
    EXPECT_EQ(breaches_, 1);
    // Refused calls reach the handler once; a malformed packet is stopped before it, so the count
    // stays 0.
    EXPECT_EQ(seen, c.refused ? 1 : 0);
    EXPECT_FALSE(lane_);  // let go of inside its own breach, and gone
    // The web process sees its end.
    std::vector<std::byte> buffer;
    wire::LanePacket packet;
    EXPECT_EQ(wire::send_lane_packet(web_.get(), 3, calls.get()), LaneSend::closed);
  }
}

}  // namespace
}  // namespace talmire::shell::gtk
