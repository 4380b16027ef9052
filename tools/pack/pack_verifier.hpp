#pragma once
// Checks that a pack is well formed, member by member, and counts what it
// holds.

#include <cstdint>
#include <expected>
#include <string>

#include "pack/pack_files.hpp"

namespace talmire::pack_tool {

struct PackStats {
  std::uint64_t paths = 0;
  std::uint64_t contents = 0;        // distinct contents, one member each
  std::uint64_t unpacked_bytes = 0;  // over distinct contents
  std::uint64_t blob_bytes = 0;
  std::uint64_t longer_members = 0;  // members longer than their content
};

// Both texts canonical and of the right form, every digest of the manifest
// in the index and back, sizes agreeing, members following one another from
// the blob's first byte to its last, each exactly one gzip member with the
// fixed header that unpacks to its size and digest. The error names the
// first violation found.
[[nodiscard]] std::expected<PackStats, std::string> verify_pack(const LoadedPack& pack);

}  // namespace talmire::pack_tool
