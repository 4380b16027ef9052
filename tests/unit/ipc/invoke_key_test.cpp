/*
 * Checks that generated invoke keys are fresh lowercase hex strings and that the comparison
 * accepts only an identical, non-empty key.
 */
#include "shell/ipc/invoke_key.hpp"

#include <gtest/gtest.h>

namespace talmire::shell::ipc {
namespace {

TEST(InvokeKey, IsLongFreshHex) {
  const auto first_key = generate_invoke_key();
  const auto second_key = generate_invoke_key();
  ASSERT_TRUE(first_key.has_value()) << first_key.error().description;
  ASSERT_TRUE(second_key.has_value()) << second_key.error().description;
  const std::string& first = *first_key;
  const std::string& second = *second_key;
  // kKeyBytes is compared with the number of hex characters, not with the bytes they would decode
  // to.
  EXPECT_EQ(first.size(), kKeyBytes);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first, second);
}

TEST(InvokeKey, MatchesOnlyTheSameKey) {
  EXPECT_TRUE(key_matches("abc123", "abc123"));
  EXPECT_FALSE(key_matches("abc123", "abc124"));
  EXPECT_FALSE(key_matches("abc123", "abc12"));
  EXPECT_FALSE(key_matches("abc123", "ABC123"));
  // Two empty strings are equal, yet they must not match.
  EXPECT_FALSE(key_matches("", ""));
}

}  // namespace
}  // namespace talmire::shell::ipc
