// The pack compiled into the program and the store's entry point over it.

#include <string_view>
#include <utility>

#include "model_pack/lazy_index.hpp"
#include "model_pack/pack_store.hpp"
#include "model_pack/store.hpp"
#include "talmire_pack_embedded.hpp"

namespace talmire::model_pack {
namespace {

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

std::expected<shell::OwnedBytes, StoreError> model_pack_read(const std::string& digest,
                                                             const shell::ByteAllocator& allocate) {
  return read_content(builtin_index(), embedded::BLOB(), digest, allocate);
}

}  // namespace talmire::model_pack
