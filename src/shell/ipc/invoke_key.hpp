#pragma once
// The per-start key every page call must carry.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "shell/core/error.hpp"
#include "shell/ipc/call_limits.hpp"

namespace talmire::shell::ipc {

// 256 bits from the system's random source, as kKeyBytes lower-case hex
// digits; an error when that source cannot be read.
[[nodiscard]] std::expected<std::string, Error> generate_invoke_key();

// Compares a presented key with the expected one in time independent of
// where they differ.
[[nodiscard]] bool key_matches(std::string_view expected, std::string_view presented) noexcept;

}  // namespace talmire::shell::ipc
