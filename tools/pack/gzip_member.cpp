/*
 * Compresses one content into a complete gzip member in memory. The buffer is allocated at zlib's
 * upper bound, filled by a single deflate call, cut to the length really used and then extended by
 * the trailer. Failures are thrown, not returned.
 */
#include "pack/gzip_member.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include <zlib.h>

namespace talmire::pack_tool {
namespace {

constexpr std::array<unsigned char, 10> kHeader = {0x1f, 0x8b, 0x08, 0x00, 0x00,
                                                   0x00, 0x00, 0x00, 0x00, 0xff};

// Appends the lowest byte first, as gzip requires: 0x01020304 becomes 04 03 02 01.
void put_le32(std::vector<std::byte>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xffU));
}

// Frees zlib's internal state on every way out, exceptions included; the z_stream itself lives on
// the stack.
struct DeflateEnd {
  void operator()(z_stream* stream) const noexcept { deflateEnd(stream); }
};

}  // namespace

std::vector<std::byte> make_member(std::span<const std::byte> content) {
  z_stream stream{};
  // A raw stream: the gzip header and trailer are written here, so that
  // they are exactly the fixed bytes whatever zlib would choose.
  if (deflateInit2(&stream, 5, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib: deflateInit2 failed");
  }
  const std::unique_ptr<z_stream, DeflateEnd> guard(&stream);

  // The bound depends on the stream's settings, so it is asked for after initialisation. With that
  // much room one Z_FINISH call can complete the stream.
  const uLong bound = deflateBound(&stream, static_cast<uLong>(content.size()));
  std::vector<std::byte> member(kHeader.size() + bound);
  std::ranges::transform(kHeader, member.begin(), [](unsigned char b) { return std::byte{b}; });

  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): zlib's input is not written
  stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(member.data() + kHeader.size());
  stream.avail_out = static_cast<uInt>(bound);
  // avail_in has 32 bits, so a larger content was cut by the cast above; the size test comes first
  // and throws before deflate sees it.
  if (content.size() > UINT32_MAX || deflate(&stream, Z_FINISH) != Z_STREAM_END) {
    throw std::runtime_error("zlib: deflate failed");
  }
  // total_out counts only the deflate bytes, not the header in front of them.
  member.resize(kHeader.size() + stream.total_out);

  const uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size());
  put_le32(member, static_cast<std::uint32_t>(crc));
  put_le32(member, static_cast<std::uint32_t>(content.size() & 0xffffffffU));
  return member;
}

}  // namespace talmire::pack_tool
