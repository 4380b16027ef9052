/*
 * Appends text, raw bytes, fixed-width integers in either byte order and random noise to the end
 * of a growing byte buffer.
 */
#include "standin/bytes.hpp"

#include <algorithm>

namespace talmire::standin {

void append(Bytes& out, std::string_view text) { append(out, std::as_bytes(std::span(text))); }

void append(Bytes& out, std::span<const std::byte> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Lowest byte first, whatever the host's byte order: 0x01020304 gives 04 03 02 01.
void append_le32(Bytes& out, std::uint32_t value) {
  for (unsigned i = 0; i < 4; ++i)
    out.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xffU));
}

void append_be32(Bytes& out, std::uint32_t value) {
  for (unsigned i = 4; i-- > 0;) out.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xffU));
}

// Each draw serves up to eight bytes and a short tail discards the rest, so 10 bytes cost two
// draws. Splitting a call can thus change later output.
void append_noise(Bytes& out, Rng& rng, std::size_t count) {
  const std::size_t start = out.size();
  out.resize(start + count);
  for (std::size_t i = start; i < out.size(); i += 8) {
    std::uint64_t word = rng.next();
    for (std::size_t j = i; j < std::min(i + 8, out.size()); ++j, word >>= 8U) {
      out[j] = static_cast<std::byte>(word & 0xffU);
    }
  }
}

}  // namespace talmire::standin
