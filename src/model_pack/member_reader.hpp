#pragma once
// Unpacks one gzip member of the blob, in place, into a buffer of the
// recorded size.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "model_pack/store.hpp"
#include "shell/core/owned_bytes.hpp"

namespace talmire::model_pack {

// Inflates `member`, which must be exactly one gzip member (trailer CRC-32
// and length checked, nothing after it), into a buffer that `allocate`
// reserves at exactly `size` bytes. Errors: could_not_read when the member
// does not unpack or `allocate` gives no buffer (then nothing is unpacked),
// size_mismatch when it unpacks to another length. The unpacking check
// wins: a member that yields more than `size` is unpacked to its end before
// its length is judged.
[[nodiscard]] std::expected<shell::OwnedBytes, StoreError> unpack_member(
    std::span<const std::byte> member, std::uint64_t size, const shell::ByteAllocator& allocate);

}  // namespace talmire::model_pack
