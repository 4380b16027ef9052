#include "model_pack/member_reader.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include <libdeflate.h>

#include "model_pack/fatal_error.hpp"

namespace talmire::model_pack {
namespace {

static_assert(sizeof(std::size_t) >= sizeof(std::uint64_t), "sizes are 64-bit");

struct DecompressorDelete {
  void operator()(libdeflate_decompressor* d) const noexcept { libdeflate_free_decompressor(d); }
};
using Decompressor = std::unique_ptr<libdeflate_decompressor, DecompressorDelete>;

Decompressor make_decompressor() {
  Decompressor decompressor(libdeflate_alloc_decompressor());
  if (!decompressor) fatal_internal_error("Out of memory for an embedded model's gzip reader");
  return decompressor;
}

struct Outcome {
  libdeflate_result result;
  std::size_t consumed = 0;  // input bytes of the member
  std::size_t produced = 0;  // output bytes
};

Outcome inflate(libdeflate_decompressor* d, std::span<const std::byte> member, std::byte* out,
                std::size_t capacity) {
  Outcome outcome{};
  outcome.result = libdeflate_gzip_decompress_ex(d, member.data(), member.size(), out, capacity,
                                                 &outcome.consumed, &outcome.produced);
  return outcome;
}

// The unpacked length the trailer claims, modulo 2^32.
std::size_t trailer_length(std::span<const std::byte> member) {
  if (member.size() < 4) return 0;
  std::size_t length = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    length |= std::to_integer<std::size_t>(member[member.size() - 4 + i]) << (8 * i);
  }
  return length;
}

// The member yields more than `size` bytes: unpack it to its end in scratch
// memory that grows as needed, so that a damaged member still reports as
// unreadable rather than as a length mismatch.
StoreError judge_oversized(libdeflate_decompressor* d, std::span<const std::byte> member,
                           std::size_t size) {
  // Deflate expands at most 1032-fold; beyond that no valid member exists.
  constexpr std::size_t kMaxExpansion = 1032;
  constexpr std::size_t kMaxSize = std::numeric_limits<std::size_t>::max();
  const std::size_t ceiling = member.size() > (kMaxSize - 65536) / kMaxExpansion
                                  ? kMaxSize
                                  : member.size() * kMaxExpansion + 65536;
  std::size_t capacity = std::max(
      {size > kMaxSize / 2 ? kMaxSize : size * 2, trailer_length(member), std::size_t{65536}});
  for (;;) {
    capacity = std::min(capacity, ceiling);
    std::unique_ptr<std::byte[]> scratch;
    try {
      scratch = std::make_unique_for_overwrite<std::byte[]>(capacity);
    } catch (const std::bad_alloc&) {
      fatal_internal_error("Out of memory unpacking an embedded model of " +
                           std::to_string(capacity) + " bytes");
    }
    const Outcome outcome = inflate(d, member, scratch.get(), capacity);
    if (outcome.result == LIBDEFLATE_SUCCESS) {
      return outcome.consumed == member.size() ? StoreError::size_mismatch
                                               : StoreError::could_not_read;
    }
    if (outcome.result != LIBDEFLATE_INSUFFICIENT_SPACE || capacity == ceiling) {
      return StoreError::could_not_read;
    }
    capacity = capacity > kMaxSize / 2 ? kMaxSize : capacity * 2;
  }
}

}  // namespace

std::expected<shell::OwnedBytes, StoreError> unpack_member(std::span<const std::byte> member,
                                                           std::uint64_t size,
                                                           const shell::ByteAllocator& allocate) {
  const Decompressor decompressor = make_decompressor();
  shell::OwnedBytes bytes = allocate(size);
  // No buffer (out of memory, or a transport with no room for the bytes
  // now, which then answers the call itself): nothing is unpacked.
  if (!bytes.valid()) return std::unexpected(StoreError::could_not_read);
  if (bytes.size() != size) {
    fatal_internal_error("A buffer of " + std::to_string(bytes.size()) + " bytes for " +
                         std::to_string(size) + " bytes of an embedded model");
  }

  const Outcome outcome = inflate(decompressor.get(), member, bytes.writable().data(), size);
  switch (outcome.result) {
    case LIBDEFLATE_SUCCESS:
      // Exactly one member fills the range: anything after it is damage.
      if (outcome.consumed != member.size()) return std::unexpected(StoreError::could_not_read);
      if (outcome.produced != size) return std::unexpected(StoreError::size_mismatch);
      return bytes;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      bytes = shell::OwnedBytes();  // released before unpacking again
      return std::unexpected(judge_oversized(decompressor.get(), member, size));
    default:
      return std::unexpected(StoreError::could_not_read);
  }
}

}  // namespace talmire::model_pack
