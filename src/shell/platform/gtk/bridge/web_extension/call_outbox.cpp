#include "shell/platform/gtk/bridge/web_extension/call_outbox.hpp"

#include <utility>

#include "shell/platform/gtk/bridge/wire/wire_format.hpp"

namespace talmire::shell::gtk::extension {

CallOutbox::Next CallOutbox::add(GVariantPtr call, std::size_t size, std::uint64_t id) {
  waiting_.push_back(Waiting{std::move(call), size, id});
  if (in_flight_ == 0 && waiting_.size() == 1 && !flush_planned_) return Next::send_now;
  // Beyond a cap, the calls wait for replies; the reply plans the flush.
  if (!can_send()) return Next::nothing;
  if (flush_planned_) return Next::nothing;
  flush_planned_ = true;
  return Next::flush_later;
}

CallOutbox::Batch CallOutbox::take() {
  Batch batch;
  batch.calls.reserve(wire::kMaxCallsPerMessage);
  batch.ids.reserve(wire::kMaxCallsPerMessage);
  std::size_t bytes = 0;
  const std::size_t room =
      std::min(wire::kMaxCallsPerMessage, wire::kMaxCallsInFlight - in_flight_);
  const std::size_t byte_room = wire::kMaxCallBytesInFlight - bytes_in_flight_;
  while (!waiting_.empty() && batch.calls.size() < room &&
         waiting_.front().size <= byte_room - bytes &&
         (batch.calls.empty() || waiting_.front().size <= wire::kMaxCallBytes - bytes)) {
    auto& front = waiting_.front();
    bytes += front.size;
    batch.calls.push_back(std::move(front.call));
    batch.ids.push_back(front.id);
    batch.sizes.push_back(front.size);
    waiting_.pop_front();
  }
  in_flight_ += batch.calls.size();
  bytes_in_flight_ += bytes;
  return batch;
}

void CallOutbox::reply_came(const Batch& calls) noexcept {
  std::size_t bytes = 0;
  for (const auto size : calls.sizes) bytes += size;
  in_flight_ -= std::min(calls.ids.size(), in_flight_);
  bytes_in_flight_ -= std::min(bytes, bytes_in_flight_);
}

void CallOutbox::send_again(Batch calls) {
  for (std::size_t i = calls.calls.size(); i-- > 0;) {
    waiting_.push_front(Waiting{std::move(calls.calls[i]), calls.sizes[i], calls.ids[i]});
  }
}

std::vector<std::uint64_t> CallOutbox::drop_all() {
  std::vector<std::uint64_t> ids;
  ids.reserve(waiting_.size());
  for (const auto& waiting : waiting_) ids.push_back(waiting.id);
  waiting_.clear();
  return ids;
}

}  // namespace talmire::shell::gtk::extension
