#include "shell/platform/gtk/bridge/slot_map.hpp"

#include <algorithm>
#include <iterator>

namespace talmire::shell::gtk {

SlotMap::SlotMap(std::size_t capacity, std::size_t alignment)
    : capacity_(capacity & ~(alignment - 1)), alignment_(alignment), free_bytes_(capacity_) {
  if (capacity_ > 0) free_.emplace(0, capacity_);
}

std::optional<std::size_t> SlotMap::reserve(std::size_t size) {
  if (size == 0 || size > capacity_) return std::nullopt;
  const std::size_t length = (size + alignment_ - 1) & ~(alignment_ - 1);
  // First fit: replies are released about in the order they were made, so
  // the low end frees up first.
  const auto fit =
      std::ranges::find_if(free_, [&](const auto& range) { return range.second >= length; });
  if (fit == free_.end()) return std::nullopt;
  const auto [offset, available] = *fit;
  free_.erase(fit);
  if (available > length) free_.emplace(offset + length, available - length);
  used_.emplace(offset, Used{length, State::filling});
  free_bytes_ -= length;
  return offset;
}

bool SlotMap::hand_over(std::size_t offset) {
  const auto slot = used_.find(offset);
  if (slot == used_.end() || slot->second.state != State::filling) return false;
  slot->second.state = State::held;
  return true;
}

void SlotMap::cancel(std::size_t offset) {
  const auto slot = used_.find(offset);
  if (slot != used_.end() && slot->second.state == State::filling) give_back(slot);
}

bool SlotMap::release(std::size_t offset) {
  const auto slot = used_.find(offset);
  if (slot == used_.end() || slot->second.state != State::held) return false;
  give_back(slot);
  return true;
}

std::size_t SlotMap::held_slots() const noexcept {
  return static_cast<std::size_t>(std::ranges::count_if(
      used_, [](const auto& slot) { return slot.second.state == State::held; }));
}

void SlotMap::give_back(std::map<std::size_t, Used>::iterator slot) {
  std::size_t offset = slot->first;
  std::size_t length = slot->second.length;
  used_.erase(slot);
  free_bytes_ += length;
  // Merge with the free neighbours on both sides.
  auto after = free_.lower_bound(offset);
  if (after != free_.end() && after->first == offset + length) {
    length += after->second;
    after = free_.erase(after);
  }
  if (after != free_.begin()) {
    const auto before = std::prev(after);
    if (before->first + before->second == offset) {
      offset = before->first;
      length += before->second;
      free_.erase(before);
    }
  }
  free_.emplace(offset, length);
}

}  // namespace talmire::shell::gtk
