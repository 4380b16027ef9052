#pragma once
// The model pack store: one pack file by digest, unpacked in place from the
// blob and checked against its recorded size.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/core/owned_bytes.hpp"

namespace talmire::model_pack {

// The three constants of a pack, read in place.
struct PackView {
  std::string_view manifest;
  std::string_view index_text;
  std::span<const std::byte> blob;
};

enum class StoreError {
  unavailable,     // "Model asset unavailable"
  could_not_read,  // "Embedded model could not be read"
  size_mismatch,   // "Embedded model size mismatch"
};

// The fixed message of an error (static text).
[[nodiscard]] std::string_view message(StoreError error) noexcept;

// The pack compiled into the program: MANIFEST, INDEX_TEXT, BLOB.
[[nodiscard]] PackView builtin_pack() noexcept;

// Asks the system to read the built-in pack's blob from the program file
// ahead of the first reads, without waiting for it; false when the advice
// was refused. A read never depends on it.
bool prefetch_builtin_pack() noexcept;

// What a read of `digest` from the built-in pack would unpack, as far as
// INDEX tells without being built now: the recorded size (0 when `digest`
// is not a key: the read fails at once); nothing while INDEX is not built
// (the first read builds it). Never waits.
[[nodiscard]] std::optional<std::uint64_t> unpacked_size(std::string_view digest) noexcept;

// Reads one file of the built-in pack by digest (compared byte for byte),
// into a buffer from `allocate`.
[[nodiscard]] std::expected<shell::OwnedBytes, StoreError> model_pack_read(
    const std::string& digest, const shell::ByteAllocator& allocate = shell::OwnedBytes::heap);

}  // namespace talmire::model_pack
