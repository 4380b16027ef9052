// Compile-time text: byte counts read as people write them, and a text
// that would overflow is refused.

#include "shell/core/fixed_text.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>

namespace talmire::shell {
namespace {

TEST(FixedText, ByteCountsUseTheLargestWholeUnit) {
  struct Case {
    std::size_t bytes;
    std::string_view text;
  };
  const Case cases[] = {
      {0, "0 bytes"},         {1, "1 byte"},
      {512, "512 bytes"},     {1025, "1025 bytes"},
      {8192, "8 KiB"},        {1536 * 1024, "1536 KiB"},
      {1024 * 1024, "1 MiB"}, {std::size_t{64} << 20, "64 MiB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FixedText<32>().append_bytes(c.bytes).view(), c.text) << c.bytes;
  }
}

TEST(FixedText, KeepsItsClosingNulAndRefusesMore) {
  FixedText<6> text("ab");
  text.append(std::size_t{123});
  EXPECT_EQ(std::string_view(text.c_str()), "ab123");
  EXPECT_THROW(text.append("c"), std::length_error);
  EXPECT_EQ(text.view(), "ab123");
}

}  // namespace
}  // namespace talmire::shell
