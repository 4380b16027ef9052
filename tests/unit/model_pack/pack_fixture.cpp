#include "model_pack/pack_fixture.hpp"

#include <array>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>

extern char** environ;

namespace talmire::model_pack::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "talmire-pack-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

ToolRun run_pack_tool(const std::vector<std::string>& args) {
  const TempDir scratch;
  const fs::path out = scratch.path() / "out";
  const fs::path err = scratch.path() / "err";
  std::vector<std::string> argv_text{TALMIRE_PACK_TOOL};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start the pack tool");
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0) {
  }
  return {.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1,
          .out = read_file(out),
          .err = read_file(err)};
}

void write_file(const fs::path& file, std::string_view content) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    static constexpr std::string_view kHex = "0123456789abcdef";
    hex += kHex[digest[i] >> 4U];
    hex += kHex[digest[i] & 0xfU];
  }
  return hex;
}

std::string as_string(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void MemoryPack::set_field(const std::string& digest, int field, std::uint64_t value) {
  nlohmann::json entries = index();
  entries.at(digest).at(static_cast<std::size_t>(field)) = value;
  set_index(entries);
}

std::span<char> MemoryPack::member(const std::string& digest) {
  const nlohmann::json entry = index().at(digest);
  return std::span(blob).subspan(entry[0].get<std::size_t>(), entry[1].get<std::size_t>());
}

void MemoryPack::save(const fs::path& dir) const {
  write_file(dir / "manifest.json", manifest);
  write_file(dir / "index.json", index_text);
  write_file(dir / "blob.bin", blob);
}

MemoryPack MemoryPack::load(const fs::path& dir) {
  return {read_file(dir / "manifest.json"), read_file(dir / "index.json"),
          read_file(dir / "blob.bin")};
}

std::string noise_bytes(std::size_t count) {
  std::mt19937 generator(20261216);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xffU);
  return bytes;
}

std::string module_text() {
  std::string text;
  for (int i = 0; i < 200; ++i) {
    text += "export const wagon" + std::to_string(i) +
            " = { load: " + std::to_string(i * 37 % 101) + " };\n";
  }
  return text;
}

void write_tiny_input(const fs::path& dir) {
  write_file(dir / "a" / "caravan.txt", kCaravanText);
  write_file(dir / "b" / "copy.txt", kCaravanText);
  write_file(dir / "c" / "noise.bin", noise_bytes(3000));
  write_file(dir / "d" / "wagons.js", module_text());
}

MemoryPack build_fixture(const fs::path& input, const fs::path& out) {
  const ToolRun run = run_pack_tool({"build", input.string(), out.string()});
  if (run.status != 0) throw std::runtime_error("fixture pack build failed: " + run.err);
  return MemoryPack::load(out);
}

}  // namespace talmire::model_pack::testing
