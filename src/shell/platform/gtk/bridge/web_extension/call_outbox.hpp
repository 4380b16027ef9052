#pragma once
// The extension's batching, apart from the engine: a call made while none
// is on its way leaves at once; calls made while others are on their way
// gather and leave together once the current task ends, in messages of at
// most wire::kMaxCallsPerMessage calls and wire::kMaxCallBytes bytes. At
// most wire::kMaxCallsInFlight calls and wire::kMaxCallBytesInFlight bytes
// are on their way at once; beyond, the calls wait here until replies come.

#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "shell/platform/gtk/bridge/wire/wire_format.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk::extension {

class CallOutbox {
 public:
  enum class Next {
    send_now,     // take() now: this call goes alone
    flush_later,  // take() until empty once the current task ends
    nothing,      // a flush is already planned
  };

  // Call `id`, encoded (wire::encode_call), of `size` bytes as the wire
  // counts them (at most wire::kMaxCallBytes), joins the outbox.
  Next add(GVariantPtr call, std::size_t size, std::uint64_t id);

  struct Batch {
    std::vector<GVariantPtr> calls;
    std::vector<std::uint64_t> ids;
    std::vector<std::size_t> sizes;
  };
  // The calls of the next message, from the front, within the caps on what
  // is in flight (none when one is reached); they count as on their way
  // until reply_came() with them.
  Batch take();
  // Calls whose replies said again go first in the next message, in order.
  void send_again(Batch calls);
  // Whether take() would give calls now.
  [[nodiscard]] bool can_send() const noexcept {
    return !waiting_.empty() && in_flight_ < wire::kMaxCallsInFlight &&
           waiting_.front().size <= wire::kMaxCallBytesInFlight - bytes_in_flight_;
  }
  // Plans a flush unless one is planned: true when the caller must plan it.
  bool plan_flush() noexcept { return !std::exchange(flush_planned_, true); }
  // The planned flush runs now.
  void flush_started() noexcept { flush_planned_ = false; }
  // Whether a flush is planned and has not started.
  [[nodiscard]] bool flush_planned() const noexcept { return flush_planned_; }
  // The reply to the message of `calls` came, or the news that none will.
  void reply_came(const Batch& calls) noexcept;
  // Empties the outbox; the ids of the calls that did not leave.
  std::vector<std::uint64_t> drop_all();

  [[nodiscard]] bool empty() const noexcept { return waiting_.empty(); }
  // Calls on their way, and their bytes.
  [[nodiscard]] std::size_t in_flight() const noexcept { return in_flight_; }
  [[nodiscard]] std::size_t bytes_in_flight() const noexcept { return bytes_in_flight_; }

 private:
  struct Waiting {
    GVariantPtr call;
    std::size_t size;
    std::uint64_t id;
  };
  std::deque<Waiting> waiting_;
  bool flush_planned_ = false;
  std::size_t in_flight_ = 0;
  std::size_t bytes_in_flight_ = 0;
};

}  // namespace talmire::shell::gtk::extension
