#pragma once
// One pack member: a gzip member with the fixed ten header bytes, a deflate
// stream made by zlib at level 5, memory level 8 and a 15-bit window, and
// the CRC-32 and length trailer.

#include <cstddef>
#include <span>
#include <vector>

namespace talmire::pack_tool {

[[nodiscard]] std::vector<std::byte> make_member(std::span<const std::byte> content);

}  // namespace talmire::pack_tool
