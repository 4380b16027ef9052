#include "shell/core/random_bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace talmire::shell {
namespace {

// More than one request's worth: the source gives at most 256 bytes a call.
TEST(RandomBytes, FillsBuffersLargerThanOneRequest) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{256},
                                 std::size_t{257}, std::size_t{4096 + 3}}) {
    std::vector<std::byte> first(size);
    std::vector<std::byte> second(size);
    ASSERT_TRUE(fill_random(first).has_value()) << size;
    ASSERT_TRUE(fill_random(second).has_value()) << size;
    if (size < 256) continue;
    EXPECT_NE(first, second) << size;
    // The last request's bytes are written too.
    const auto tail = [](const std::vector<std::byte>& bytes) {
      return std::vector<std::byte>(bytes.end() - 32, bytes.end());
    };
    EXPECT_NE(tail(first), std::vector<std::byte>(32)) << size;
    EXPECT_NE(tail(first), tail(second)) << size;
  }
}

}  // namespace
}  // namespace talmire::shell
