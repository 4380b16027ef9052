#include "shell/platform/gtk/bridge/host/slot_map.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

// GCC 12 sees a null dereference in a node handle's key() and mapped()
// that cannot happen: every handle here comes from extract() of a valid
// iterator, so it is never empty.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wnull-dereference"
#endif

namespace talmire::shell::gtk {

SlotMap::SlotMap(std::size_t capacity, std::size_t alignment)
    : capacity_(capacity & ~(alignment - 1)), alignment_(alignment), free_bytes_(capacity_) {
  if (capacity_ > 0) free_.emplace(0, Range{capacity_, State::free});
}

std::optional<std::size_t> SlotMap::reserve(std::size_t size) {
  if (size == 0 || size > capacity_) return std::nullopt;
  const std::size_t length = (size + alignment_ - 1) & ~(alignment_ - 1);
  // First fit: replies are released about in the order they were made, so
  // the low end frees up first.
  const auto fit =
      std::ranges::find_if(free_, [&](const auto& range) { return range.second.length >= length; });
  if (fit == free_.end()) return std::nullopt;
  const std::size_t offset = fit->first;
  // The one allocation, before anything changes.
  used_.emplace(offset, Range{length, State::filling});
  if (fit->second.length > length) {
    // The rest stays free: the same node under its new offset.
    auto rest = free_.extract(fit);
    rest.key() = offset + length;
    rest.mapped().length -= length;
    free_.insert(std::move(rest));
  } else {
    free_.erase(fit);
  }
  free_bytes_ -= length;
  return offset;
}

bool SlotMap::hand_over(std::size_t offset) noexcept {
  const auto slot = used_.find(offset);
  if (slot == used_.end() || slot->second.state != State::filling) return false;
  slot->second.state = State::held;
  ++held_;
  return true;
}

void SlotMap::cancel(std::size_t offset) noexcept {
  const auto slot = used_.find(offset);
  if (slot != used_.end() && slot->second.state == State::filling) give_back(slot);
}

bool SlotMap::release(std::size_t offset) noexcept {
  const auto slot = used_.find(offset);
  if (slot == used_.end() || slot->second.state != State::held) return false;
  --held_;
  give_back(slot);
  return true;
}

void SlotMap::give_back(Ranges::iterator slot) noexcept {
  // The slot's own node becomes the free range: nothing is allocated.
  auto node = used_.extract(slot);
  std::size_t offset = node.key();
  std::size_t length = node.mapped().length;
  free_bytes_ += length;
  // Merge with the free neighbours on both sides.
  auto after = free_.lower_bound(offset);
  if (after != free_.end() && after->first == offset + length) {
    length += after->second.length;
    after = free_.erase(after);
  }
  if (after != free_.begin()) {
    const auto before = std::prev(after);
    if (before->first + before->second.length == offset) {
      offset = before->first;
      length += before->second.length;
      free_.erase(before);
    }
  }
  node.key() = offset;
  node.mapped() = Range{length, State::free};
  free_.insert(std::move(node));
}

}  // namespace talmire::shell::gtk
