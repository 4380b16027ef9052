/*
 * Loads a pack directory into memory and writes a built pack to disk. Loading only reads the three
 * files and does not judge their contents. Writing fills a temporary directory beside the target
 * and moves it into place in a single step, so a failure before that step leaves an existing pack
 * as it was. A guard removes whatever is left under the temporary name.
 */
#include "pack/pack_files.hpp"

#include <array>
#include <cerrno>
#include <cstdio>  // also renameat2
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

#include <fcntl.h>

namespace talmire::pack_tool {
namespace fs = std::filesystem;
namespace {

template <typename Buffer>
std::expected<Buffer, std::string> read_whole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return std::unexpected(file.string() + ": cannot read: " + std::strerror(errno));
  const std::streamsize size = in.tellg();
  Buffer buffer(static_cast<std::size_t>(std::max<std::streamsize>(size, 0)), {});
  in.seekg(0);
  // tellg gives a negative size on failure; the buffer is then empty and the test stops before the
  // read.
  if (size < 0 || !in.read(reinterpret_cast<char*>(buffer.data()), size)) {
    return std::unexpected(file.string() + ": cannot read");
  }
  return buffer;
}

struct FileClose {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// Writes the parts back to back, so the blob's members need no joined copy in memory.
std::expected<void, std::string> write_file(const fs::path& file,
                                            const std::vector<std::span<const std::byte>>& parts) {
  std::unique_ptr<std::FILE, FileClose> out(std::fopen(file.c_str(), "wb"));
  if (!out) return std::unexpected(file.string() + ": cannot write: " + std::strerror(errno));
  for (const auto& part : parts) {
    if (std::fwrite(part.data(), 1, part.size(), out.get()) != part.size()) {
      return std::unexpected(file.string() + ": cannot write: " + std::strerror(errno));
    }
  }
  // Closing flushes buffered data, so a full disk may show up only here, where the deleter would
  // ignore it. release() comes first to keep the deleter from closing the file a second time.
  if (std::fclose(out.release()) != 0) {
    return std::unexpected(file.string() + ": cannot write: " + std::strerror(errno));
  }
  return {};
}

// Removes a directory tree on scope exit unless released.
class TreeGuard {
 public:
  explicit TreeGuard(fs::path path) : path_(std::move(path)) {}
  // A copy would remove the same tree a second time, perhaps while it is still in use.
  TreeGuard(const TreeGuard&) = delete;
  TreeGuard& operator=(const TreeGuard&) = delete;
  ~TreeGuard() {
    if (!path_.empty()) {
      // The error_code overload reports failure without throwing, and a failed clean-up is
      // ignored.
      std::error_code ec;
      fs::remove_all(path_, ec);
    }
  }
  // An empty path marks the guard as released.
  void release() noexcept { path_.clear(); }

 private:
  fs::path path_;
};

// Decides whether an existing target may be replaced. symlink_status does not follow links, so a
// link to a pack is refused. An empty directory passes, as does one with only some of the three
// names; a listing error counts as no.
bool holds_only_pack_files(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(dir, ec))) return false;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name != kManifestFile && name != kIndexFile && name != kBlobFile) return false;
  }
  return !ec;
}

}  // namespace

std::expected<LoadedPack, std::string> load_pack(const fs::path& dir) {
  auto manifest = read_whole<std::string>(dir / kManifestFile);
  if (!manifest) return std::unexpected(manifest.error());
  auto index_text = read_whole<std::string>(dir / kIndexFile);
  if (!index_text) return std::unexpected(index_text.error());
  auto blob = read_whole<std::vector<std::byte>>(dir / kBlobFile);
  if (!blob) return std::unexpected(blob.error());
  return LoadedPack{.manifest = std::move(*manifest),
                    .index_text = std::move(*index_text),
                    .blob = std::move(*blob)};
}

std::expected<void, std::string> write_pack(const fs::path& out_dir, const BuiltPack& pack) {
  const fs::path target = fs::absolute(out_dir).lexically_normal();
  // A trailing slash survives normalisation and leaves the filename empty: for "/work/out/" the
  // name "out" and the directory "/work/out" then come from the parent path.
  const fs::path name = target.has_filename() ? target.filename() : target.parent_path().filename();
  const fs::path final_dir = target.has_filename() ? target : target.parent_path();
  std::error_code ec;
  fs::create_directories(final_dir.parent_path(), ec);
  if (ec) return std::unexpected(final_dir.parent_path().string() + ": " + ec.message());

  // Looks at the entry itself, so a dangling link also counts as existing and is then refused.
  const bool replacing = fs::exists(fs::symlink_status(final_dir, ec));
  if (replacing && !holds_only_pack_files(final_dir)) {
    return std::unexpected(final_dir.string() +
                           ": exists and holds other things; not replacing it");
  }

  // The temporary directory is a sibling of the target because a rename cannot cross file systems.
  // For "out" the template is ".out.tmp-XXXXXX"; mkdtemp overwrites the X's in place, so pattern
  // then holds the real name.
  std::string temp_name = ".";
  temp_name += name.string();
  temp_name += ".tmp-XXXXXX";
  std::string pattern = (final_dir.parent_path() / temp_name).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return std::unexpected(pattern + ": cannot create: " + std::strerror(errno));
  }
  const fs::path temp(pattern);
  // From here on each early return removes the half-written directory.
  TreeGuard guard(temp);

  std::vector<std::span<const std::byte>> blob;
  blob.reserve(pack.members.size());
  for (const auto& member : pack.members) blob.emplace_back(member);
  // The span only refers to the string, which must outlive the write; the pack's own strings do.
  const auto text = [](const std::string& s) {
    return std::vector<std::span<const std::byte>>{std::as_bytes(std::span(s))};
  };
  if (auto written = write_file(temp / kBlobFile, blob); !written) return written;
  if (auto written = write_file(temp / kIndexFile, text(pack.index_text)); !written) return written;
  if (auto written = write_file(temp / kManifestFile, text(pack.manifest)); !written)
    return written;
  // mkdtemp makes the directory private; a pack is ordinary build output.
  fs::permissions(temp,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  ec);

  // After the exchange the guard stays armed on purpose: its path now names the old pack, which is
  // deleted on return.
  if (replacing) {
    // Swap in one step; the old pack then sits in the temporary directory.
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, final_dir.c_str(), RENAME_EXCHANGE) != 0) {
      return std::unexpected(final_dir.string() + ": cannot replace: " + std::strerror(errno));
    }
  } else {
    // If a non-empty directory has appeared at the target since the check, rename fails and leaves
    // it alone.
    if (::rename(temp.c_str(), final_dir.c_str()) != 0) {
      return std::unexpected(final_dir.string() + ": cannot create: " + std::strerror(errno));
    }
    // The directory has moved away from its temporary name, so there is nothing left to remove.
    guard.release();
  }
  return {};
}

}  // namespace talmire::pack_tool
