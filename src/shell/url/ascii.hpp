#pragma once
// The ASCII character classes that addresses and address rules are read by
// (never the locale's).

namespace talmire::shell::url {

[[nodiscard]] constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }
[[nodiscard]] constexpr bool is_ascii_alpha(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace talmire::shell::url
