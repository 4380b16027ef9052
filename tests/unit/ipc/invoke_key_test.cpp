#include "shell/ipc/invoke_key.hpp"

#include <gtest/gtest.h>

namespace talmire::shell::ipc {
namespace {

TEST(InvokeKey, IsLongFreshHex) {
  const std::string first = generate_invoke_key();
  const std::string second = generate_invoke_key();
  EXPECT_GE(first.size() * 4, 128U);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first, second);
}

TEST(InvokeKey, MatchesOnlyTheSameKey) {
  EXPECT_TRUE(key_matches("abc123", "abc123"));
  EXPECT_FALSE(key_matches("abc123", "abc124"));
  EXPECT_FALSE(key_matches("abc123", "abc12"));
  EXPECT_FALSE(key_matches("abc123", "ABC123"));
  EXPECT_FALSE(key_matches("", ""));
}

}  // namespace
}  // namespace talmire::shell::ipc
