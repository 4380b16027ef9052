/*
 * Moves messages as single packets over a non-blocking socket pair, and wraps and unwraps the
 * replies that travel as a user message instead. A packet is the batch number in the machine's own
 * byte order, then the message's serialized bytes. Sending and reading never wait: a full queue or
 * an empty one comes back as a result for the caller to act on.
 */
#include "shell/platform/gtk/bridge/wire/lane_socket.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace talmire::shell::gtk::wire {
namespace {

// Room for the descriptors a peer might send along, to close them.
constexpr std::size_t kMostDescriptors = 64;

}  // namespace

std::optional<LanePair> make_lane_pair() {
  std::array<int, 2> ends{-1, -1};
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends.data()) != 0) {
    return std::nullopt;
  }
  // The pair owns both descriptors from here; ends only lends their numbers to the loop.
  LanePair pair{UniqueFd(ends[0]), UniqueFd(ends[1])};
  // Room for a few whole packets queued each way; the system may give less.
  const int room = static_cast<int>(4 * kLanePacketBytes);
  for (const int fd : ends) {
    static_cast<void>(setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &room, sizeof room));
  }
  return pair;
}

GVariant* encode_lane_replies(std::uint64_t batch, GVariant* replies) {
  std::array<GVariant*, 2> fields{g_variant_new_uint64(batch), replies};
  return g_variant_new_tuple(fields.data(), fields.size());
}

std::optional<LaneReplies> decode_lane_replies(GVariant* params) {
  if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE(kLaneRepliesType))) {
    return std::nullopt;
  }
  const GVariantPtr batch(g_variant_get_child_value(params, 0));
  // The child comes with its own reference, so the replies can outlive params.
  return LaneReplies{g_variant_get_uint64(batch.get()),
                     GVariantPtr(g_variant_get_child_value(params, 1))};
}

LaneSend send_lane_packet(int fd, std::uint64_t batch, GVariant* message) {
  const gsize size = g_variant_get_size(message);
  // The batch number takes 8 of the 65536 bytes: a message of 65528 bytes fits, one of 65529 does
  // not.
  if (size > kLanePacketBytes - kLaneHeaderBytes) return LaneSend::no_room;
  // A serialized copy; the message may be in no form of its own yet.
  const gconstpointer data = g_variant_get_data(message);
  std::array<iovec, 2> parts{iovec{&batch, sizeof batch}, iovec{const_cast<gpointer>(data), size}};
  msghdr header{};
  header.msg_iov = parts.data();
  header.msg_iovlen = size == 0 ? 1 : 2;
  for (;;) {
    const ssize_t sent = sendmsg(fd, &header, MSG_DONTWAIT | MSG_NOSIGNAL);
    // A sequenced-packet socket takes a packet whole or not at all, so there is no remainder to
    // send.
    if (sent >= 0) return LaneSend::sent;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EMSGSIZE || errno == ENOBUFS ||
        errno == ENOMEM) {
      return LaneSend::no_room;
    }
    return LaneSend::closed;
  }
}

LaneRead read_lane_packet(int fd, std::vector<std::byte>& buffer, LanePacket& out) {
  // The spare byte lets a packet of 65537 bytes show its excess in the size test below.
  buffer.resize(kLanePacketBytes + 1);
  iovec part{buffer.data(), buffer.size()};
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * kMostDescriptors)> control{};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  header.msg_control = control.data();
  header.msg_controllen = control.size();
  ssize_t got = -1;
  for (;;) {
    got = recvmsg(fd, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (got >= 0 || errno != EINTR) break;
  }
  if (got < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return LaneRead::none;
    return LaneRead::closed;
  }
  bool descriptors = false;
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    descriptors = true;
    // The length counts the control header too: with two descriptors, 8 bytes remain after it,
    // which makes two ints.
    const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int passed = -1;
      std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof passed);
      if (passed >= 0) close(passed);
    }
  }
  // An empty read of a sequenced-packet socket is its end.
  if (got == 0 && !descriptors) return LaneRead::closed;
  const auto size = static_cast<std::size_t>(got);
  // Tested after the loop, so the descriptors received with a refused packet are closed first.
  if (descriptors || (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 ||
      size > kLanePacketBytes || size < kLaneHeaderBytes) {
    return LaneRead::fault;
  }
  // Only a packet that passed gets this far; with any other result, out keeps what it held.
  std::memcpy(&out.batch, buffer.data(), kLaneHeaderBytes);
  out.body = GBytesPtr(g_bytes_new(buffer.data() + kLaneHeaderBytes, size - kLaneHeaderBytes));
  return LaneRead::packet;
}

}  // namespace talmire::shell::gtk::wire
