#pragma once
// The store over any pack held in memory: the built-in one, or another pack
// loaded by the pack tool or the tests. Both run the same code.

#include <cstddef>
#include <expected>
#include <span>
#include <string>

#include "model_pack/lazy_index.hpp"
#include "model_pack/store.hpp"
#include "shell/core/owned_bytes.hpp"

namespace talmire::model_pack {

// One read: looks `digest` up (exact byte comparison), checks that its
// entry lies inside `blob` (a fatal internal error otherwise), then unpacks
// its member into a buffer from `allocate`. Checks come in the order
// presence, unpacking, length.
[[nodiscard]] std::expected<shell::OwnedBytes, StoreError> read_content(
    const LazyIndex& index, std::span<const std::byte> blob, const std::string& digest,
    const shell::ByteAllocator& allocate);

class PackStore {
 public:
  // The pack's bytes must outlive the store. The index is parsed on the
  // first read.
  explicit PackStore(PackView pack, LazyIndex::Parser parser = parse_blob_index);

  [[nodiscard]] std::expected<shell::OwnedBytes, StoreError> read(
      const std::string& digest,
      const shell::ByteAllocator& allocate = shell::OwnedBytes::heap) const;

 private:
  std::span<const std::byte> blob_;
  LazyIndex index_;
};

}  // namespace talmire::model_pack
