/*
 * Checks UniqueFunction, a callable wrapper that is moved and not copied. The tests follow a
 * target from construction through moves and calls to its replacement, and look at how arguments
 * and results are converted and which sources leave the wrapper empty.
 */
#include "shell/core/unique_function.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace talmire::shell {
namespace {

int twice(int value) { return value * 2; }

TEST(UniqueFunction, HoldsACallableThatCannotBeCopied) {
  auto owned = std::make_unique<int>(20);
  // The captured unique_ptr makes this lambda move-only, so std::function could not hold it.
  UniqueFunction<int(int)> add = [owned = std::move(owned)](int value) { return *owned + value; };
  ASSERT_TRUE(add);
  EXPECT_EQ(add(1), 21);

  UniqueFunction<int(int)> moved = std::move(add);
  EXPECT_EQ(moved(2), 22);
  EXPECT_FALSE(add);  // NOLINT(bugprone-use-after-move): moved from is empty
}

TEST(UniqueFunction, TargetKeepsItsStateAcrossCalls) {
  UniqueFunction<int()> counter = [count = 0]() mutable { return ++count; };
  EXPECT_EQ(counter(), 1);
  EXPECT_EQ(counter(), 2);
}

TEST(UniqueFunction, PassesMoveOnlyArgumentsAndConvertsTheResult) {
  // The argument can only be moved, so the wrapper has to forward it to the target without a copy.
  UniqueFunction<std::string(std::unique_ptr<int>)> show = [](std::unique_ptr<int> value) {
    return std::to_string(*value);
  };
  EXPECT_EQ(show(std::make_unique<int>(7)), "7");
  UniqueFunction<long(int)> widened = &twice;
  EXPECT_EQ(widened(4), 8L);
  UniqueFunction<void(int)> discards = &twice;  // a result the signature drops
  discards(1);
}

TEST(UniqueFunction, EmptyForNullTargets) {
  int (*no_function)(int) = nullptr;
  const std::function<int(int)> no_std_function;
  // A null function pointer and an empty std::function are objects in their own right; wrapping
  // them must give an empty wrapper, not one that fails when called.
  const UniqueFunction<int(int)> cases[] = {UniqueFunction<int(int)>{}, nullptr, no_function,
                                            no_std_function};
  for (const auto& f : cases) {
    EXPECT_FALSE(f);
    EXPECT_TRUE(f == nullptr);
  }
  UniqueFunction<int(int)> reset = &twice;
  reset = nullptr;
  EXPECT_FALSE(reset);
}

TEST(UniqueFunction, DestroysItsTargetOnceWhenReplaced) {
  auto alive = std::make_shared<int>(0);
  UniqueFunction<void()> holder = [alive] {};
  // The shared_ptr's count shows how many targets live: one reference here, one in the lambda.
  EXPECT_EQ(alive.use_count(), 2);
  UniqueFunction<void()> moved = std::move(holder);
  // Still 2: the move handed the target over and left no second copy behind.
  EXPECT_EQ(alive.use_count(), 2);
  moved = [] {};
  // Assigning a new target destroyed the old one and its reference.
  EXPECT_EQ(alive.use_count(), 1);
}

}  // namespace
}  // namespace talmire::shell
