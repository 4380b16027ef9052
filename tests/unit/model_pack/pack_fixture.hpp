#pragma once
// Helpers for the model pack tests: temporary directories, fixture packs
// made by the real pack builder from tiny inputs, and running the tool.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "model_pack/store.hpp"

namespace talmire::model_pack::testing {

// A fresh directory, removed with everything in it at scope exit.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
};

struct ToolRun {
  int status = -1;  // exit status, or -1 when the tool did not exit normally
  std::string out;
  std::string err;
};

// Runs the pack tool with `args` and collects its exit status and output.
[[nodiscard]] ToolRun run_pack_tool(const std::vector<std::string>& args);

void write_file(const std::filesystem::path& file, std::string_view content);
[[nodiscard]] std::string read_file(const std::filesystem::path& file);
[[nodiscard]] std::string sha256_hex(std::string_view bytes);
[[nodiscard]] std::string as_string(std::span<const std::byte> bytes);

// A pack held in memory, free to be damaged before a store reads it.
struct MemoryPack {
  std::string manifest;
  std::string index_text;
  std::string blob;

  [[nodiscard]] PackView view() const noexcept {
    return {manifest, index_text, std::as_bytes(std::span(blob))};
  }
  [[nodiscard]] nlohmann::json index() const { return nlohmann::json::parse(index_text); }
  void set_index(const nlohmann::json& index) { index_text = index.dump(); }
  // Sets one field (0 offset, 1 length, 2 size) of an entry.
  void set_field(const std::string& digest, int field, std::uint64_t value);
  // The member of an entry, as a writable view into the blob.
  [[nodiscard]] std::span<char> member(const std::string& digest);

  void save(const std::filesystem::path& dir) const;
  [[nodiscard]] static MemoryPack load(const std::filesystem::path& dir);
};

// The tiny fixture input: a text under two paths, a compressible module and
// incompressible noise.
inline constexpr std::string_view kCaravanText = "caravan caravan caravan: the model pack\n";
[[nodiscard]] std::string noise_bytes(std::size_t count);
[[nodiscard]] std::string module_text();
void write_tiny_input(const std::filesystem::path& dir);

// Builds a pack from `input` with the tool into `out` and loads it.
[[nodiscard]] MemoryPack build_fixture(const std::filesystem::path& input,
                                       const std::filesystem::path& out);

}  // namespace talmire::model_pack::testing
