#pragma once
// Byte helpers shared by the asset makers.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "standin/rng.hpp"

namespace talmire::standin {

using Bytes = std::vector<std::byte>;

void append(Bytes& out, std::string_view text);
void append(Bytes& out, std::span<const std::byte> bytes);
void append_le32(Bytes& out, std::uint32_t value);
void append_be32(Bytes& out, std::uint32_t value);

// Uniform random bytes: nothing for deflate to gain.
void append_noise(Bytes& out, Rng& rng, std::size_t count);

}  // namespace talmire::standin
