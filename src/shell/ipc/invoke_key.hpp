#pragma once
// The per-start key every page call must carry.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "shell/core/error.hpp"

namespace talmire::shell::ipc {

// The length of every key generate_invoke_key() makes.
inline constexpr std::size_t kInvokeKeyLength = 64;

// 256 bits from the system's random source, as 64 lower-case hex digits;
// an error when that source cannot be read.
[[nodiscard]] std::expected<std::string, Error> generate_invoke_key();

// Compares a presented key with the expected one in time independent of
// where they differ.
[[nodiscard]] bool key_matches(std::string_view expected, std::string_view presented) noexcept;

}  // namespace talmire::shell::ipc
