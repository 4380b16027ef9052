// The pack compiled into the program and the store's entry point over it.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include "model_pack/lazy_index.hpp"
#include "model_pack/pack_store.hpp"
#include "model_pack/store.hpp"
#include "talmire_pack_embedded.hpp"

namespace talmire::model_pack {
namespace {

// The views made here point straight into the embedded bytes, so none are copied. Reads and size
// lookups share one lazily parsed index: model_pack_read passes it to read_content, while
// unpacked_size uses it only if it is already parsed. The prefetch leaves the index alone and
// advises the kernel about the blob.
std::string_view as_text(std::span<const std::byte> bytes) noexcept {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// INDEX: the built-in pack's blob index, parsed on the first read only.
const LazyIndex& builtin_index() {
  static const LazyIndex INDEX(as_text(embedded::INDEX_TEXT()));
  return INDEX;
}

}  // namespace

PackView builtin_pack() noexcept {
  return {.manifest = as_text(embedded::MANIFEST()),
          .index_text = as_text(embedded::INDEX_TEXT()),
          .blob = embedded::BLOB()};
}

bool prefetch_builtin_pack() noexcept {
  const auto blob = embedded::BLOB();
  if (blob.empty()) return true;
  // The advice covers whole pages.
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return false;
  const auto start = reinterpret_cast<std::uintptr_t>(blob.data());
  // The address must be page-aligned, and the mask works because page sizes are powers of two.
  // With 4096-byte pages, a start of 0x12345 becomes 0x12000, and length grows by 0x345 so the
  // blob's end stays covered.
  const auto first = start & ~(static_cast<std::uintptr_t>(page) - 1);
  const std::size_t length = blob.size() + (start - first);
  return posix_madvise(reinterpret_cast<void*>(first), length, POSIX_MADV_WILLNEED) == 0;
}

std::optional<std::uint64_t> unpacked_size(std::string_view digest) noexcept {
  const BlobIndex* index = builtin_index().if_parsed();
  if (index == nullptr) return std::nullopt;
  const auto found = index->find(digest);
  // 0 means the parsed index lacks the digest; nullopt above means not known yet.
  return found == index->end() ? 0 : found->second.size;
}

std::expected<shell::OwnedBytes, StoreError> model_pack_read(const std::string& digest,
                                                             const shell::ByteAllocator& allocate) {
  return read_content(builtin_index(), embedded::BLOB(), digest, allocate);
}

}  // namespace talmire::model_pack
