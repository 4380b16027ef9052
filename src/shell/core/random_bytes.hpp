#pragma once
// Bytes from the operating system's random source.

#include <cstddef>
#include <expected>
#include <span>

#include "shell/core/error.hpp"

namespace talmire::shell {

// Fills `out` with bytes from the system's cryptographic random source, in
// requests of at most 256 bytes each (the most one getentropy call gives).
[[nodiscard]] std::expected<void, Error> fill_random(std::span<std::byte> out);

}  // namespace talmire::shell
