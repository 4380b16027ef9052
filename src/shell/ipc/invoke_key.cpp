/*
 * Spells random bytes as lower-case hex and compares such keys byte for byte, so an upper-case
 * digit does not match.
 */
#include "shell/ipc/invoke_key.hpp"

#include <array>
#include <cstddef>

#include "shell/core/random_bytes.hpp"

namespace talmire::shell::ipc {

std::expected<std::string, Error> generate_invoke_key() {
  std::array<std::byte, kKeyBytes / 2> bytes{};
  if (auto filled = fill_random(bytes); !filled) return std::unexpected(filled.error());
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string key;
  key.reserve(bytes.size() * 2);
  for (const std::byte byte : bytes) {
    const auto value = std::to_integer<unsigned>(byte);
    // High half first: 0x3f gives '3', then 'f'.
    key.push_back(kHex[value >> 4]);
    key.push_back(kHex[value & 0xF]);
  }
  return key;
}

bool key_matches(std::string_view expected, std::string_view presented) noexcept {
  // An empty expected key matches nothing, not even an empty one; equal sizes keep presented[i] in
  // range.
  if (expected.empty() || expected.size() != presented.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // A differing bit stays set to the end, so no early exit is needed.
    difference = static_cast<unsigned char>(difference | (expected[i] ^ presented[i]));
  }
  return difference == 0;
}

}  // namespace talmire::shell::ipc
