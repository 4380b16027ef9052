#include "shell/platform/gtk/bridge/host/call_lane.hpp"

#include <glib-unix.h>

#include <utility>

#include "shell/core/thread_check.hpp"
#include "shell/core/trace.hpp"
#include "shell/platform/gtk/bridge/wire/wire_format.hpp"

namespace talmire::shell::gtk {

std::shared_ptr<CallLane> CallLane::open(OnCalls on_calls, OnBreach on_breach,
                                         wire::UniqueFd& web_end) {
  TALMIRE_REQUIRE_MAIN_THREAD();
  auto pair = wire::make_lane_pair();
  if (!pair) return nullptr;
  auto lane = std::make_shared<CallLane>(Key{}, std::move(pair->ui), std::move(on_calls),
                                         std::move(on_breach));
  // The watch holds the lane weakly: whoever owns it ends it. At the
  // priority the engine gives its own messages: above it, a read of the
  // whole pack at once came 5% slower.
  lane->watch_ =
      g_unix_fd_add_full(G_PRIORITY_HIGH_IDLE, lane->fd_.get(),
                         static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                         &CallLane::on_readable, new std::weak_ptr<CallLane>(lane),
                         [](gpointer data) { delete static_cast<std::weak_ptr<CallLane>*>(data); });
  web_end = std::move(pair->web);
  return lane;
}

CallLane::CallLane(Key, wire::UniqueFd fd, OnCalls on_calls, OnBreach on_breach)
    : fd_(std::move(fd)), on_calls_(std::move(on_calls)), on_breach_(std::move(on_breach)) {}

CallLane::~CallLane() { close(); }

void CallLane::close() {
  if (watch_ != 0) g_source_remove(std::exchange(watch_, 0));
  fd_.reset();
}

wire::LaneSend CallLane::send(std::uint64_t batch, GVariant* replies) {
  if (!fd_.valid()) return wire::LaneSend::closed;
  return wire::send_lane_packet(fd_.get(), batch, replies);
}

gboolean CallLane::on_readable(gint /*fd*/, GIOCondition /*condition*/, gpointer data) {
  // Held for the turn: a breach may have its owner let go of it.
  const auto lane = static_cast<std::weak_ptr<CallLane>*>(data)->lock();
  if (!lane || !lane->fd_.valid()) return G_SOURCE_REMOVE;
  if (lane->read_some()) return G_SOURCE_CONTINUE;
  // This source ends with the return; the lane must not remove it again.
  lane->watch_ = 0;
  lane->fd_.reset();
  return G_SOURCE_REMOVE;
}

// False once the lane has ended (closed by either side or by a breach).
bool CallLane::read_some() {
  for (int i = 0; i < kPacketsPerTurn && fd_.valid(); ++i) {
    wire::LanePacket packet;
    switch (wire::read_lane_packet(fd_.get(), buffer_, packet)) {
      case wire::LaneRead::none:
        return true;
      case wire::LaneRead::closed:
        return false;
      case wire::LaneRead::fault:
        on_breach_();
        return false;
      case wire::LaneRead::packet:
        break;
    }
    const trace::Span span("ui", "lane_packet");
    const GVariantPtr calls(g_variant_ref_sink(
        g_variant_new_from_bytes(G_VARIANT_TYPE(wire::kCallsType), packet.body.get(), FALSE)));
    const bool kept = on_calls_(packet.batch, calls.get());
    // Closed meanwhile: its owner may be gone too.
    if (!fd_.valid()) return false;
    if (!kept) {
      on_breach_();
      return false;
    }
  }
  return fd_.valid();
}

}  // namespace talmire::shell::gtk
