#pragma once
// The \uXXXX escapes of JSON text: their four hexadecimal digits and the
// halves of UTF-16 surrogate pairs. Header-only, so that the web-process
// extension, which links none of the shell, reads escapes the same way.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace talmire::shell {

// The four hexadecimal digits at `at` as one UTF-16 code unit, if they are.
[[nodiscard]] constexpr std::optional<std::uint32_t> hex4(std::string_view text,
                                                          std::size_t at) noexcept {
  if (at > text.size() || text.size() - at < 4) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value |= static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return value;
}

[[nodiscard]] constexpr bool is_high_surrogate(std::uint32_t unit) noexcept {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
[[nodiscard]] constexpr bool is_low_surrogate(std::uint32_t unit) noexcept {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace talmire::shell
