#include "shell/platform/gtk/bridge/host/slot_map.hpp"

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "support/refused_allocations.hpp"

namespace talmire::shell::gtk {
namespace {

TEST(SlotMap, FillsInAlignedSlotsUntilOutOfRoomThenReusesReleasedOnes) {
  SlotMap slots(1024, 64);
  const auto a = slots.reserve(100);  // 128 bytes
  const auto b = slots.reserve(64);
  const auto c = slots.reserve(832);  // exactly the rest
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(*a, 0U);
  EXPECT_EQ(*b, 128U);
  EXPECT_EQ(*c, 192U);
  EXPECT_EQ(slots.free_bytes(), 0U);
  EXPECT_FALSE(slots.reserve(1));  // out of room

  ASSERT_TRUE(slots.hand_over(*a) && slots.hand_over(*b) && slots.hand_over(*c));
  EXPECT_EQ(slots.held_slots(), 3U);
  // Two released neighbours merge into one range that fits a larger slot.
  EXPECT_TRUE(slots.release(*a));
  EXPECT_TRUE(slots.release(*b));
  const auto d = slots.reserve(192);
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, 0U);
}

TEST(SlotMap, ReleasesOfSlotsThePageDoesNotHoldAreIgnored) {
  SlotMap slots(4096, 64);
  const auto filling = slots.reserve(100);
  const auto held = slots.reserve(100);
  ASSERT_TRUE(filling && held && slots.hand_over(*held));
  const std::size_t free_before = slots.free_bytes();

  EXPECT_FALSE(slots.release(*filling));              // not sent yet
  EXPECT_FALSE(slots.release(*held + 64));            // inside a slot, not its start
  EXPECT_FALSE(slots.release(4000));                  // free space
  EXPECT_FALSE(slots.release(std::size_t{1} << 40));  // beyond the arena
  EXPECT_EQ(slots.free_bytes(), free_before);

  EXPECT_TRUE(slots.release(*held));
  EXPECT_FALSE(slots.release(*held));  // twice
  EXPECT_FALSE(slots.hand_over(*held));
}

TEST(SlotMap, ASlotGivenUpUnsentIsFreeAgainButAHeldOneIsNot) {
  SlotMap slots(256, 64);
  const auto a = slots.reserve(256);
  ASSERT_TRUE(a);
  slots.cancel(*a);
  EXPECT_EQ(slots.free_bytes(), 256U);
  const auto b = slots.reserve(256);
  ASSERT_TRUE(b && slots.hand_over(*b));
  slots.cancel(*b);  // only the page gives a held slot back
  EXPECT_EQ(slots.free_bytes(), 0U);
}

TEST(SlotMap, RefusesEmptyAndOversizedRequests) {
  SlotMap slots(256, 64);
  EXPECT_FALSE(slots.reserve(0));
  EXPECT_FALSE(slots.reserve(257));
  EXPECT_FALSE(slots.reserve(static_cast<std::size_t>(-1)));
  EXPECT_EQ(slots.free_bytes(), 256U);
}

TEST(SlotMap, OutOfMemoryLosesNoRangeAndGivingBackNeverFails) {
  SlotMap slots(64 * 64, 64);
  std::vector<std::size_t> offsets;
  while (const auto offset = slots.reserve(64)) offsets.push_back(*offset);
  ASSERT_EQ(offsets.size(), 64U);
  for (std::size_t i = 0; i < offsets.size(); i += 2) ASSERT_TRUE(slots.hand_over(offsets[i]));
  {
    const test_support::RefusedAllocations no_memory;
    // Every other slot back first, so that no range merges with a neighbour.
    for (std::size_t i = 0; i < offsets.size(); i += 4) EXPECT_TRUE(slots.release(offsets[i]));
    for (std::size_t i = 1; i < offsets.size(); i += 4) slots.cancel(offsets[i]);
    // Taking a slot needs memory: refused, with nothing changed.
    const std::size_t free_before = slots.free_bytes();
    EXPECT_THROW(static_cast<void>(slots.reserve(64)), std::bad_alloc);
    EXPECT_EQ(slots.free_bytes(), free_before);
    for (std::size_t i = 2; i < offsets.size(); i += 4) EXPECT_TRUE(slots.release(offsets[i]));
    for (std::size_t i = 3; i < offsets.size(); i += 4) slots.cancel(offsets[i]);
  }
  EXPECT_EQ(slots.free_bytes(), slots.capacity());
  EXPECT_EQ(slots.held_slots(), 0U);
  // All of it is one range again.
  EXPECT_EQ(slots.reserve(64 * 64), 0U);
}

}  // namespace
}  // namespace talmire::shell::gtk
