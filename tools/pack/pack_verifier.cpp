/*
 * Checks a loaded pack in stages and stops at the first violation. The two JSON texts become maps,
 * one from path to digest and size, the other from digest to the member's place in the blob. The
 * maps are then compared, and last the blob is walked from its start, each member being
 * bounds-checked, unpacked and hashed before the next. Later stages rely on earlier ones: they use
 * digests, sizes and offsets without looking at the JSON again.
 */
#include "pack/pack_verifier.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include <zlib.h>

#include "pack/canonical_json.hpp"
#include "pack/input_tree.hpp"
#include "pack/sha256.hpp"

namespace talmire::pack_tool {
namespace {

using Json = nlohmann::ordered_json;

// One value of the blob index, in the order of its array: where the gzip member begins, how many
// bytes it takes in the blob, and how many it unpacks to.
struct Entry {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::uint64_t size = 0;
};

// Wants exactly these keys in exactly this order, since ordered_json keeps keys as inserted. The
// size test comes first so that the iterator cannot run past the end. After a true result callers
// may use operator[] on a const value, which must not be given a missing key.
bool has_keys(const Json& value, std::initializer_list<const char*> keys) {
  if (!value.is_object() || value.size() != keys.size()) return false;
  auto it = value.begin();
  for (const char* key : keys) {
    if (it++.key() != key) return false;
  }
  return true;
}

using Files = std::map<std::string, std::pair<std::string, std::uint64_t>>;  // path -> digest, size

std::expected<Files, std::string> check_manifest(const std::string& text) {
  auto parsed = parse_canonical(text);
  if (!parsed) return std::unexpected("manifest: " + parsed.error());
  const Json& manifest = *parsed;
  if (!has_keys(manifest, {"files", "revision", "schema"})) {
    return std::unexpected(
        "manifest: not an object of exactly \"files\", \"revision\", \"schema\"");
  }
  const Json& files = manifest["files"];
  if (!files.is_object()) return std::unexpected("manifest: \"files\" is not an object");
  Files result;
  for (const auto& [path, file] : files.items()) {
    if (!is_pack_path(path)) return std::unexpected("manifest: path \"" + path + "\" is not valid");
    // The type tests stand before the get calls, which throw on a value of another type.
    if (!has_keys(file, {"sha256", "size"}) || !file["sha256"].is_string() ||
        !is_digest(file["sha256"].get<std::string>()) || !file["size"].is_number_unsigned()) {
      return std::unexpected("manifest: entry of \"" + path +
                             "\" is not {\"sha256\": digest, \"size\": unsigned integer}");
    }
    result.emplace(path,
                   std::pair{file["sha256"].get<std::string>(), file["size"].get<std::uint64_t>()});
  }
  // The revision covers the "files" text alone, dumped again without whitespace, so a change to a
  // path, digest or size needs a new revision.
  const std::string files_text = files.dump();
  const Json& revision = manifest["revision"];
  if (!revision.is_string() || revision.get<std::string>() != sha256_hex(files_text)) {
    return std::unexpected("manifest: \"revision\" is not the SHA-256 of the \"files\" text");
  }
  if (!manifest["schema"].is_number_unsigned() || manifest["schema"].get<std::uint64_t>() != 1) {
    return std::unexpected("manifest: \"schema\" is not 1");
  }
  return result;
}

// The returned map sorts by digest and verify_pack walks it in that order, so members must lie in
// the blob by ascending digest.
std::expected<std::map<std::string, Entry>, std::string> check_index(const std::string& text) {
  auto parsed = parse_canonical(text);
  if (!parsed) return std::unexpected("blob index: " + parsed.error());
  if (!parsed->is_object()) return std::unexpected("blob index: not an object");
  std::map<std::string, Entry> entries;
  for (const auto& [digest, value] : parsed->items()) {
    if (!is_digest(digest))
      return std::unexpected("blob index: key \"" + digest + "\" is no digest");
    if (!value.is_array() || value.size() != 3 ||
        !std::ranges::all_of(value, [](const Json& v) { return v.is_number_unsigned(); })) {
      return std::unexpected("blob index: entry " + digest +
                             " is not an array of three unsigned integers");
    }
    entries.emplace(digest, Entry{value[0].get<std::uint64_t>(), value[1].get<std::uint64_t>(),
                                  value[2].get<std::uint64_t>()});
  }
  return entries;
}

struct InflateEnd {
  void operator()(z_stream* stream) const noexcept { inflateEnd(stream); }
};

// Unpacks one member with zlib, independently of the program's own reader.
std::expected<std::vector<std::byte>, std::string> unpack(std::span<const std::byte> member,
                                                          std::uint64_t size) {
  static constexpr std::array<unsigned char, 10> kHeader = {0x1f, 0x8b, 0x08, 0x00, 0x00,
                                                            0x00, 0x00, 0x00, 0x00, 0xff};
  if (member.size() < kHeader.size() ||
      !std::ranges::equal(member.first(kHeader.size()), kHeader,
                          [](std::byte a, unsigned char b) { return a == std::byte{b}; })) {
    return std::unexpected("does not begin with the fixed ten header bytes");
  }
  // Deflate expands at most 1032-fold.
  if (size / 1032 > member.size())
    return std::unexpected("records a size its member cannot unpack to");
  // By now the member bounds `size`: 100 bytes can claim at most 104'231, as 104'232 / 1032 is
  // already 101. This keeps a false size from causing a huge allocation, and size + 1 from
  // wrapping to zero.
  z_stream stream{};
  // 16 + 15 selects the gzip format with the largest window. The guard is made only after success,
  // so inflateEnd gets a stream that was set up.
  if (inflateInit2(&stream, 16 + 15) != Z_OK) return std::unexpected("zlib: inflateInit2 failed");
  const std::unique_ptr<z_stream, InflateEnd> guard(&stream);
  // One byte of room beyond `size` tells a longer content from an exact one.
  std::vector<std::byte> content(size + 1);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): zlib's input is not written
  stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(member.data()));
  stream.avail_in = static_cast<uInt>(member.size());
  stream.next_out = reinterpret_cast<Bytef*>(content.data());
  stream.avail_out = static_cast<uInt>(content.size());
  const int result = inflate(&stream, Z_FINISH);
  // With size 5 the buffer has 6 bytes: content of 7 bytes fills it and stops here, while content
  // of 6 still reaches Z_STREAM_END and fails the total_out test below.
  if (result == Z_BUF_ERROR && stream.avail_out == 0)
    return std::unexpected("unpacks to more than its size");
  // Z_BUF_ERROR with output room left means that the input ran out; msg may then be null.
  if (result != Z_STREAM_END) {
    return std::unexpected(std::string("does not unpack: ") +
                           (stream.msg != nullptr ? stream.msg : "member cut short"));
  }
  // inflate stops after the first member's trailer, so a second gzip member or stray bytes remain
  // in avail_in.
  if (stream.avail_in != 0) return std::unexpected("has bytes after its gzip member");
  if (stream.total_out != size) {
    return std::unexpected("unpacks to " + std::to_string(stream.total_out) + " bytes, not " +
                           std::to_string(size));
  }
  content.resize(size);
  return content;
}

}  // namespace

// Faults of the pack come back as text, but sha256_hex throws when OpenSSL fails, and that
// exception passes through.
std::expected<PackStats, std::string> verify_pack(const LoadedPack& pack) {
  auto files = check_manifest(pack.manifest);
  if (!files) return std::unexpected(files.error());
  auto entries = check_index(pack.index_text);
  if (!entries) return std::unexpected(entries.error());

  for (const auto& [path, file] : *files) {
    const auto entry = entries->find(file.first);
    if (entry == entries->end()) {
      return std::unexpected("digest " + file.first + " of " + path + " has no blob-index entry");
    }
    if (entry->second.size != file.second) {
      return std::unexpected(path + ": manifest size " + std::to_string(file.second) +
                             ", blob-index size " + std::to_string(entry->second.size));
    }
  }
  // Several paths may share one digest; the walk below only asks whether a digest occurs here.
  std::map<std::string, std::size_t> uses;
  for (const auto& [path, file] : *files) ++uses[file.first];

  PackStats stats{
      .paths = files->size(), .contents = entries->size(), .blob_bytes = pack.blob.size()};
  std::uint64_t expected_offset = 0;
  for (const auto& [digest, entry] : *entries) {
    if (!uses.contains(digest))
      return std::unexpected("blob-index entry " + digest + " belongs to no path");
    // The first member must begin at 0 and each later one where its neighbour ended, which rules
    // out gaps and overlaps.
    if (entry.offset != expected_offset) {
      return std::unexpected("member " + digest + " begins at " + std::to_string(entry.offset) +
                             ", not where the one before it ends (" +
                             std::to_string(expected_offset) + ")");
    }
    // Written as a subtraction because offset + length could wrap around. With a blob of 100
    // bytes, offset 90 and length 20 fail, as only 10 bytes remain.
    if (entry.offset > pack.blob.size() || entry.length > pack.blob.size() - entry.offset) {
      return std::unexpected("member " + digest + " runs past the end of the blob");
    }
    auto content = unpack(std::span(pack.blob).subspan(entry.offset, entry.length), entry.size);
    if (!content) return std::unexpected("member " + digest + " " + content.error());
    if (sha256_hex(*content) != digest) {
      return std::unexpected("member " + digest + " unpacks to content of another SHA-256");
    }
    expected_offset = entry.offset + entry.length;
    stats.unpacked_bytes += entry.size;
    // Counted, not refused: the gzip header and trailer alone add 18 bytes, so tiny or
    // incompressible content grows.
    if (entry.length > entry.size) ++stats.longer_members;
  }
  // Every member was found to end within the blob, so the difference in the message cannot go
  // below zero. A pack without entries passes only with an empty blob.
  if (expected_offset != pack.blob.size()) {
    return std::unexpected("the blob holds " + std::to_string(pack.blob.size() - expected_offset) +
                           " bytes after its last member");
  }
  return stats;
}

}  // namespace talmire::pack_tool
