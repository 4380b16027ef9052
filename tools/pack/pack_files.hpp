#pragma once
// A pack directory's three files: manifest.json, index.json and blob.bin.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "model_pack/store.hpp"
#include "pack/pack_builder.hpp"

namespace talmire::pack_tool {

inline constexpr const char* kManifestFile = "manifest.json";
inline constexpr const char* kIndexFile = "index.json";
inline constexpr const char* kBlobFile = "blob.bin";

struct LoadedPack {
  std::string manifest;
  std::string index_text;
  std::vector<std::byte> blob;

  [[nodiscard]] model_pack::PackView view() const noexcept {
    return {.manifest = manifest, .index_text = index_text, .blob = blob};
  }
};

[[nodiscard]] std::expected<LoadedPack, std::string> load_pack(const std::filesystem::path& dir);

// Writes the three files into a fresh directory beside `out_dir` and then
// puts it in place of `out_dir` in one step, so that the three files appear
// together or not at all. An existing `out_dir` is replaced only when it
// holds nothing but pack files.
[[nodiscard]] std::expected<void, std::string> write_pack(const std::filesystem::path& out_dir,
                                                          const BuiltPack& pack);

}  // namespace talmire::pack_tool
