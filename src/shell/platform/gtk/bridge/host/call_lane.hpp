#pragma once
// The UI process's end of one page object's lane (wire/lane_socket): read
// on the main loop, a packet at a time, and written there. A packet that no
// extension of ours sends, or calls the handler refuses, are a breach.

#include <glib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "shell/platform/gtk/bridge/wire/lane_socket.hpp"

namespace talmire::shell::gtk {

class CallLane {
 public:
  // A calls message (of wire::kCallsType) that came as batch `batch`;
  // false: a breach.
  using OnCalls = std::function<bool(std::uint64_t batch, GVariant* calls)>;
  using OnBreach = std::function<void()>;

  // A new lane on the thread's default main context; its other end goes in
  // `web_end`. Null when the system refuses a socket.
  static std::shared_ptr<CallLane> open(OnCalls on_calls, OnBreach on_breach,
                                        wire::UniqueFd& web_end);
  CallLane(const CallLane&) = delete;
  CallLane& operator=(const CallLane&) = delete;
  ~CallLane();

  // Packets read per turn of the main loop at most, so that a page that
  // sends many leaves the loop its other work between them.
  static constexpr int kPacketsPerTurn = 4;

  [[nodiscard]] bool open() const noexcept { return fd_.valid(); }
  // Sends the replies of `batch`; anything but sent leaves them to the
  // caller.
  [[nodiscard]] wire::LaneSend send(std::uint64_t batch, GVariant* replies);
  // Stops reading and closes this end: the web process sees the lane end.
  void close();

 private:
  struct Key {};

 public:
  CallLane(Key, wire::UniqueFd fd, OnCalls on_calls, OnBreach on_breach);

 private:
  static gboolean on_readable(gint fd, GIOCondition condition, gpointer data);
  bool read_some();

  wire::UniqueFd fd_;
  OnCalls on_calls_;
  OnBreach on_breach_;
  guint watch_ = 0;
  std::vector<std::byte> buffer_;
};

}  // namespace talmire::shell::gtk
