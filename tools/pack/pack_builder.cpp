/*
 * Turns the input files into the three parts of a pack. Contents are read and keyed by SHA-256, so
 * equal files share one member; the distinct ones are compressed in parallel, and the index and
 * manifest are then written out as text. Both texts get their ascending keys from the std::map
 * iteration order. All contents stay in memory until the end.
 */
#include "pack/pack_builder.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "pack/gzip_member.hpp"
#include "pack/sha256.hpp"
#include "shell/core/joined_threads.hpp"

namespace talmire::pack_tool {
namespace {

std::expected<std::vector<std::byte>, std::string> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return std::unexpected(file.string() + ": unreadable: " + std::strerror(errno));
  const std::streamsize size = in.tellg();
  std::vector<std::byte> content(static_cast<std::size_t>(std::max<std::streamsize>(size, 0)));
  in.seekg(0);
  // A short read reveals a file that shrank after its size was taken, and the peek one that grew.
  if (size < 0 || !in.read(reinterpret_cast<char*>(content.data()), size) ||
      in.peek() != std::char_traits<char>::eof()) {
    return std::unexpected(file.string() + ": unreadable");
  }
  return content;
}

// Compresses every content, on all cores; the result does not depend on
// how the work is shared out.
std::vector<std::vector<std::byte>> make_members(
    const std::vector<const std::vector<std::byte>*>& contents) {
  std::vector<std::vector<std::byte>> members(contents.size());
  // Hands each index to exactly one thread. The vector already has its final size, so threads
  // write to separate elements without a lock.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < contents.size(); i = next++) {
      members[i] = make_member(*contents[i]);
    }
  };
  // hardware_concurrency may return 0 when the count is unknown, which becomes 1.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
  {
    shell::JoinedThreads pool;
    // Starts at 1 because the calling thread works too: a count of 8 starts seven.
    for (unsigned t = 1; t < threads; ++t) pool.start(work);
    work();
  }
  return members;
}

}  // namespace

std::expected<BuiltPack, std::string> build_pack(const std::vector<InputFile>& inputs) {
  std::map<std::string, std::vector<std::byte>> contents;            // by digest
  std::map<std::string, std::pair<std::string, std::size_t>> files;  // path -> digest, size
  for (const InputFile& input : inputs) {
    auto content = read_file(input.source);
    if (!content) return std::unexpected(content.error());
    std::string digest = sha256_hex(*content);
    // The size and a copy of the digest are taken before the next line moves both away.
    // try_emplace keeps the first content when a digest repeats.
    files.emplace(input.path, std::pair{digest, content->size()});
    contents.try_emplace(std::move(digest), std::move(*content));
  }

  std::vector<const std::vector<std::byte>*> ordered;
  ordered.reserve(contents.size());
  // These pointers lead into the map, which must not change until the members are made.
  for (const auto& [digest, content] : contents) ordered.push_back(&content);

  BuiltPack pack;
  pack.members = make_members(ordered);

  pack.index_text = "{";
  std::size_t offset = 0;
  std::size_t i = 0;
  for (const auto& [digest, content] : contents) {
    // i keeps step with the map because the members were made in the same order.
    const std::size_t length = pack.members[i++].size();
    if (pack.index_text.size() > 1) pack.index_text += ',';
    // Offset, packed length and unpacked size: members of 30 and 50 bytes start at 0 and 30.
    pack.index_text += '"' + digest + "\":[" + std::to_string(offset) + ',' +
                       std::to_string(length) + ',' + std::to_string(content.size()) + ']';
    offset += length;
  }
  pack.index_text += '}';

  std::string files_text = "{";
  for (const auto& [path, file] : files) {
    if (files_text.size() > 1) files_text += ',';
    files_text += '"' + path + "\":{\"sha256\":\"" + file.first +
                  "\",\"size\":" + std::to_string(file.second) + '}';
  }
  files_text += '}';
  // The revision hashes only the files text, so it changes with any path, digest or size. The
  // three keys are in ascending order, as canonical JSON needs.
  pack.manifest =
      "{\"files\":" + files_text + ",\"revision\":\"" + sha256_hex(files_text) + "\",\"schema\":1}";
  return pack;
}

}  // namespace talmire::pack_tool
