#pragma once
// The accounting of a reply arena's slots: which ranges are free, which a
// producer is filling, and which the web process holds until it releases
// them. Plain bookkeeping, no memory of its own. Only reserve() allocates,
// and only before it changes anything: giving a slot back never does, so it
// cannot fail and loses no range.

#include <cstddef>
#include <map>
#include <optional>

namespace talmire::shell::gtk {

class SlotMap {
 public:
  // Slots start at multiples of `alignment` (a power of two).
  explicit SlotMap(std::size_t capacity, std::size_t alignment = 64);

  // A free range of at least `size` bytes (size > 0), now being filled; its
  // offset, or nothing when no free range is large enough. Throws
  // std::bad_alloc with nothing changed when bookkeeping memory runs out.
  [[nodiscard]] std::optional<std::size_t> reserve(std::size_t size);
  // A slot being filled goes to the web process. False if `offset` is not a
  // slot being filled.
  bool hand_over(std::size_t offset) noexcept;
  // A slot being filled is given up unsent (its producer failed).
  void cancel(std::size_t offset) noexcept;
  // The web process gives a slot back. False, and nothing changes, when it
  // does not hold a slot at `offset`.
  bool release(std::size_t offset) noexcept;

  [[nodiscard]] std::size_t capacity() const noexcept { return capacity_; }
  [[nodiscard]] std::size_t free_bytes() const noexcept { return free_bytes_; }
  [[nodiscard]] std::size_t held_slots() const noexcept { return held_; }

 private:
  enum class State { free, filling, held };
  struct Range {
    std::size_t length;
    State state;
  };
  using Ranges = std::map<std::size_t, Range>;  // offset -> range
  void give_back(Ranges::iterator slot) noexcept;

  std::size_t capacity_;
  std::size_t alignment_;
  std::size_t free_bytes_;
  std::size_t held_ = 0;
  // Both maps have the same node type, so that a node moves from one to
  // the other without an allocation.
  Ranges free_;  // never adjacent
  Ranges used_;
};

}  // namespace talmire::shell::gtk
