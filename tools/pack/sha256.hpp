#pragma once
// SHA-256 as 64 lower-case hexadecimal characters.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace talmire::pack_tool {

[[nodiscard]] std::string sha256_hex(std::span<const std::byte> data);
[[nodiscard]] std::string sha256_hex(std::string_view text);

// True for 64 lower-case hexadecimal characters.
[[nodiscard]] bool is_digest(std::string_view text) noexcept;

}  // namespace talmire::pack_tool
