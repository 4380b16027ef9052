#include "model_pack/pack_store.hpp"

#include <string>
#include <utility>

#include "model_pack/fatal_error.hpp"
#include "model_pack/member_reader.hpp"

namespace talmire::model_pack {

std::string_view message(StoreError error) noexcept {
  switch (error) {
    case StoreError::unavailable:
      return "Model asset unavailable";
    case StoreError::could_not_read:
      return "Embedded model could not be read";
    case StoreError::size_mismatch:
      return "Embedded model size mismatch";
  }
  return "Embedded model could not be read";
}

std::expected<shell::OwnedBytes, StoreError> read_content(const LazyIndex& index,
                                                          std::span<const std::byte> blob,
                                                          const std::string& digest,
                                                          const shell::ByteAllocator& allocate) {
  const BlobIndex& entries = index.get();
  const auto found = entries.find(digest);
  if (found == entries.end()) return std::unexpected(StoreError::unavailable);

  const IndexEntry& entry = found->second;
  if (entry.offset > blob.size() || entry.length > blob.size() - entry.offset) {
    fatal_internal_error("Embedded model pack entry " + digest + " lies outside the blob: offset " +
                         std::to_string(entry.offset) + ", length " + std::to_string(entry.length) +
                         ", blob " + std::to_string(blob.size()) + " bytes");
  }
  return unpack_member(blob.subspan(entry.offset, entry.length), entry.size, allocate);
}

PackStore::PackStore(PackView pack, LazyIndex::Parser parser)
    : blob_(pack.blob), index_(pack.index_text, std::move(parser)) {}

std::expected<shell::OwnedBytes, StoreError> PackStore::read(
    const std::string& digest, const shell::ByteAllocator& allocate) const {
  return read_content(index_, blob_, digest, allocate);
}

}  // namespace talmire::model_pack
