#pragma once
// The files of a builder's input directory, by pack path.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace talmire::pack_tool {

struct InputFile {
  std::string path;              // pack path: "/" + the path below the input directory
  std::filesystem::path source;  // where it is read from
};

// Walks `root` (following links that stay inside it) and lists every file in
// ascending order of pack path. Errors name the offending file: a name
// outside the pack path alphabet, a link leading out of `root` or in a loop,
// something that is not a readable regular file, or no files at all.
[[nodiscard]] std::expected<std::vector<InputFile>, std::string> collect_inputs(
    const std::filesystem::path& root);

// True when `path` is a valid pack path: "/" followed by non-empty segments
// of lower-case letters, digits, "-", "_" and ".", separated by "/".
[[nodiscard]] bool is_pack_path(std::string_view path) noexcept;

}  // namespace talmire::pack_tool
