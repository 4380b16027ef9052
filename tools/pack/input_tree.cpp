/*
 * Lists the files below an input directory under their pack paths. collect_inputs resolves the
 * root, lets a Walker descend recursively, then sorts what it gathered. The first fault ends the
 * walk and is passed up through the recursion, so no partial list is returned.
 */
#include "pack/input_tree.hpp"

#include <algorithm>
#include <set>
#include <system_error>

namespace talmire::pack_tool {
namespace fs = std::filesystem;
namespace {

bool is_name_char(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

// Compares whole path components, so "/data/input2" is not inside "/data/input". The root itself
// counts as inside.
bool is_inside(const fs::path& path, const fs::path& root) {
  const auto [root_end, path_at] =
      std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return root_end == root.end();
}

std::string fault(const fs::path& file, const std::string& reason) {
  return file.string() + ": " + reason;
}

class Walker {
 public:
  explicit Walker(fs::path root_real) : root_real_(std::move(root_real)) {}

  // dir is the path as reached, links included, and dir_real the same directory resolved. prefix
  // is its pack path without a final slash, empty for the root.
  std::expected<void, std::string> walk(const fs::path& dir, const fs::path& dir_real,
                                        const std::string& prefix) {
    std::error_code ec;
    std::vector<fs::path> children;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      children.push_back(it->path());
    }
    if (ec) return std::unexpected(fault(dir, "cannot list directory: " + ec.message()));
    // Directory order is unspecified; sorting makes the first reported fault the same on each run.
    std::ranges::sort(children);

    // Holds the real directories from the root down to this one. A link back to any of them would
    // recurse forever, while a directory reached twice side by side is simply listed under both
    // paths, hence the erase at the end.
    ancestors_.insert(dir_real);
    for (const fs::path& child : children) {
      const std::string name = child.filename().string();
      std::string pack_path = prefix;
      pack_path.append("/").append(name);
      if (!std::ranges::all_of(name, is_name_char)) {
        return std::unexpected(
            fault(child, "name \"" + pack_path + "\" has characters outside a-z 0-9 - _ ."));
      }
      const fs::path real = fs::canonical(child, ec);
      if (ec) return std::unexpected(fault(child, "unreadable: " + ec.message()));
      // Only a link can leave the tree at this point, since the parent directory has already been
      // checked.
      if (fs::is_symlink(fs::symlink_status(child, ec)) && !is_inside(real, root_real_)) {
        return std::unexpected(fault(child, "link leads out of the input directory"));
      }
      const fs::file_status status = fs::status(real, ec);
      if (ec) return std::unexpected(fault(child, "unreadable: " + ec.message()));
      if (fs::is_directory(status)) {
        if (ancestors_.contains(real)) return std::unexpected(fault(child, "link loop"));
        if (auto walked = walk(child, real, pack_path); !walked) return walked;
      } else if (fs::is_regular_file(status)) {
        files_.push_back({.path = pack_path, .source = child});
      } else {
        return std::unexpected(fault(child, "not a regular file"));
      }
    }
    ancestors_.erase(dir_real);
    return {};
  }

  std::vector<InputFile> take() && { return std::move(files_); }

 private:
  fs::path root_real_;
  std::set<fs::path> ancestors_;
  std::vector<InputFile> files_;
};

}  // namespace

bool is_pack_path(std::string_view path) noexcept {
  // Refuses "/", "/a/" and "/a//b". The leading slash is established here, so begin() + 1 below
  // stays in range for an empty path too.
  if (!path.starts_with('/') || path.ends_with('/') || path.find("//") != std::string_view::npos) {
    return false;
  }
  return std::all_of(path.begin() + 1, path.end(),
                     [](char c) { return c == '/' || is_name_char(c); });
}

std::expected<std::vector<InputFile>, std::string> collect_inputs(const fs::path& root) {
  std::error_code ec;
  const fs::path root_real = fs::canonical(root, ec);
  if (ec || !fs::is_directory(root_real)) {
    return std::unexpected(fault(root, "not a readable directory"));
  }
  Walker walker(root_real);
  if (auto walked = walker.walk(root, root_real, ""); !walked)
    return std::unexpected(walked.error());
  std::vector<InputFile> files = std::move(walker).take();
  if (files.empty()) return std::unexpected(fault(root, "no files to pack"));
  // The walk order is not yet pack path order: a directory "a" is visited before a file "a.b",
  // giving "/a/x" then "/a.b", but "." sorts before "/".
  std::ranges::sort(files, {}, &InputFile::path);
  return files;
}

}  // namespace talmire::pack_tool
