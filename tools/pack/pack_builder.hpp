#pragma once
// Makes a pack from input files: one member per distinct content in
// ascending digest order, and the canonical blob-index and manifest texts.

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "pack/input_tree.hpp"

namespace talmire::pack_tool {

struct BuiltPack {
  std::string manifest;
  std::string index_text;
  std::vector<std::vector<std::byte>> members;  // the blob, member by member
};

// Errors name the file that could not be read.
[[nodiscard]] std::expected<BuiltPack, std::string> build_pack(
    const std::vector<InputFile>& inputs);

}  // namespace talmire::pack_tool
