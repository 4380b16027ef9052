#pragma once
// The page side's batching, apart from the engine: a call made while none
// is on its way leaves at once; calls made while others are on their way
// gather and leave together once the current task ends, in messages of at
// most wire::kMaxCallsPerMessage calls and wire::kMaxCallBytes bytes.

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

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
  };
  // The calls of the next message, from the front; the message counts as on
  // its way until reply_came().
  Batch take();
  // The planned flush runs now.
  void flush_started() noexcept { flush_planned_ = false; }
  // A message's reply came, or the news that none will.
  void reply_came() noexcept {
    if (in_flight_ > 0) --in_flight_;
  }
  // Empties the outbox; the ids of the calls that did not leave.
  std::vector<std::uint64_t> drop_all();

  [[nodiscard]] bool empty() const noexcept { return waiting_.empty(); }
  [[nodiscard]] std::size_t in_flight() const noexcept { return in_flight_; }

 private:
  struct Waiting {
    GVariantPtr call;
    std::size_t size;
    std::uint64_t id;
  };
  std::deque<Waiting> waiting_;
  bool flush_planned_ = false;
  std::size_t in_flight_ = 0;
};

}  // namespace talmire::shell::gtk::extension
