#pragma once
// The blob index of a pack: for every distinct content, where its gzip
// member lies in the blob and how long the content is once unpacked.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace talmire::model_pack {

struct IndexEntry {
  std::uint64_t offset = 0;  // first byte of the member in the blob
  std::uint64_t length = 0;  // the member's stored length
  std::uint64_t size = 0;    // the unpacked content's length
};

// Ordered by digest in byte order; looked up by exact string comparison.
using BlobIndex = std::map<std::string, IndexEntry, std::less<>>;

// Parses the index text: one object mapping each digest to an array of
// exactly three unsigned 64-bit integers. On failure, the JSON reader's
// description of the fault with its line and column.
[[nodiscard]] std::expected<BlobIndex, std::string> parse_blob_index(std::string_view text);

}  // namespace talmire::model_pack
