// The pack builder: exact output for known input, shared contents, and
// bad input that leaves no output behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "model_pack/pack_fixture.hpp"

namespace talmire::model_pack::testing {
namespace {
namespace fs = std::filesystem;

// kCaravanText as one member: made independently with zlib (level 5,
// memory level 8, 15-bit window) behind the fixed ten header bytes.
constexpr std::string_view kCaravanDigest =
    "141e6d1a3391dd700337041d1412aa3730f9df64d8a8d56ebb9c351938f32223";
constexpr std::string_view kCaravanMemberHex =
    "1f8b08000000000000ff4b4e2c4a2c4bcc534846a5ad144a32521572f3535273140a1293b3b90095f2121c2800000"
    "0";

// module_text() as one member, made the same way. The caravan text's 40
// bytes deflate alike at every level; these differ from the member made at
// any other level from 1 to 9, and from the one at memory level 9, so they
// pin what the builder uses.
constexpr std::size_t kModuleMemberSize = 856;
// Hashes the compressed bytes, not the text, so a change in the deflate output shows even if the
// size stays the same.
constexpr std::string_view kModuleMemberDigest =
    "f5c751dc12985f5d279fc9aceca3e2711ce4024990bdc03805bbe5170da16dcf";

std::string hex(std::string_view bytes) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    // char may be signed; without the cast a byte such as 0x8b could be negative and its shift
    // would give an index outside the table. As unsigned it yields 8 and then b.
    const auto b = static_cast<unsigned char>(c);
    out += kHex[b >> 4U];
    out += kHex[b & 0xfU];
  }
  return out;
}

TEST(PackBuilder, WritesKnownMemberAndCanonicalTexts) {
  const TempDir dir;
  write_file(dir.path() / "in" / "caravan.txt", kCaravanText);
  const MemoryPack pack = build_fixture(dir.path() / "in", dir.path() / "pack");

  EXPECT_EQ(hex(pack.blob), kCaravanMemberHex);
  // An index entry is the member's offset in the blob, its compressed length and its content
  // length: the text's 40 bytes take 47 as a member.
  EXPECT_EQ(pack.index_text, "{\"" + std::string(kCaravanDigest) + "\":[0,47,40]}");
  const std::string files =
      "{\"/caravan.txt\":{\"sha256\":\"" + std::string(kCaravanDigest) + "\",\"size\":40}}";
  // The revision is the hash of the `files` object exactly as it is embedded, so other spacing or
  // key order would change the revision too.
  EXPECT_EQ(pack.manifest,
            "{\"files\":" + files + ",\"revision\":\"" + sha256_hex(files) + "\",\"schema\":1}");
}

TEST(PackBuilder, DeflatesAtLevelFiveAndMemoryLevelEight) {
  const TempDir dir;
  write_file(dir.path() / "in" / "wagons.js", module_text());
  MemoryPack pack = build_fixture(dir.path() / "in", dir.path() / "pack");

  const auto bytes = pack.member(sha256_hex(module_text()));
  const std::string member(bytes.begin(), bytes.end());
  EXPECT_EQ(member.size(), kModuleMemberSize);
  EXPECT_EQ(sha256_hex(member), kModuleMemberDigest);
  // With a single input the blob is that one member and nothing else.
  EXPECT_EQ(member, pack.blob);
}

TEST(PackBuilder, StoresSharedContentOnceInDigestOrder) {
  const TempDir dir;
  write_tiny_input(dir.path() / "in");
  // The relative target is resolved from the link's own directory, so it points at
  // in/a/caravan.txt and stays inside the input.
  fs::create_symlink("a/caravan.txt", dir.path() / "in" / "alias.txt");  // a link inside
  const MemoryPack pack = build_fixture(dir.path() / "in", dir.path() / "pack");

  const auto manifest = nlohmann::json::parse(pack.manifest);
  const auto& files = manifest.at("files");
  ASSERT_EQ(files.size(), 5U);
  for (const char* path : {"/a/caravan.txt", "/b/copy.txt", "/alias.txt"}) {
    EXPECT_EQ(files.at(path).at("sha256"), kCaravanDigest) << path;
  }
  const nlohmann::json index = pack.index();
  // Three of the five paths share one content, which leaves three members.
  ASSERT_EQ(index.size(), 3U);
  std::uint64_t offset = 0;
  // nlohmann::json iterates object keys in sorted order. Each offset must equal the sum of the
  // lengths before it, so members lie in digest order with no gaps, and the final sum must reach
  // the end of the blob.
  for (const auto& [digest, entry] : index.items()) {  // ascending digests
    EXPECT_EQ(entry[0].get<std::uint64_t>(), offset) << digest;
    offset += entry[1].get<std::uint64_t>();
  }
  EXPECT_EQ(offset, pack.blob.size());
  // Noise does not compress: its member is longer than its content.
  const auto& noise = index.at(sha256_hex(noise_bytes(3000)));
  EXPECT_GT(noise[1].get<std::uint64_t>(), noise[2].get<std::uint64_t>());
}

TEST(PackBuilder, ReplacesAnExistingPackInOneStep) {
  const TempDir dir;
  write_file(dir.path() / "first" / "x.txt", "first");
  write_file(dir.path() / "second" / "y.txt", "second");
  (void)build_fixture(dir.path() / "first", dir.path() / "pack");
  const MemoryPack pack = build_fixture(dir.path() / "second", dir.path() / "pack");

  EXPECT_NE(pack.manifest.find("/y.txt"), std::string::npos);
  EXPECT_EQ(pack.manifest.find("/x.txt"), std::string::npos);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    left.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order. The exact list also shows that no temporary or
  // replaced pack stays beside the new one.
  std::ranges::sort(left);
  EXPECT_EQ(left, (std::vector<std::string>{"first", "pack", "second"}));
}

// A target directory that holds something other than a pack must be refused with its file
// untouched and no manifest added.
TEST(PackBuilder, DoesNotReplaceADirectoryHoldingOtherThings) {
  const TempDir dir;
  write_file(dir.path() / "in" / "x.txt", "x");
  write_file(dir.path() / "out" / "notes.txt", "mine");
  const ToolRun run =
      run_pack_tool({"build", (dir.path() / "in").string(), (dir.path() / "out").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(read_file(dir.path() / "out" / "notes.txt"), "mine");
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "manifest.json"));
}

struct BadInput {
  const char* name;
  const char* named_in_error;  // the offending file, as the error must name it
  // A plain function pointer, so the lambdas in the table cannot capture and get both directories
  // as arguments.
  void (*make)(const fs::path& in, const fs::path& elsewhere);
};

const BadInput kBadInputs[] = {
    {"upper-case name", "Caravan.txt",
     [](const fs::path& in, const fs::path&) { write_file(in / "Caravan.txt", "x"); }},
    {"space in a directory name", "my art",
     [](const fs::path& in, const fs::path&) { write_file(in / "my art" / "a.txt", "x"); }},
    {"link leading out", "escape.txt",
     [](const fs::path& in, const fs::path& elsewhere) {
       // The target exists and can be read, so its place outside the input is the only reason to
       // refuse it.
       write_file(elsewhere / "secret.txt", "x");
       fs::create_symlink(elsewhere / "secret.txt", in / "escape.txt");
     }},
    {"link leading nowhere", "gone.txt",
     [](const fs::path& in, const fs::path&) {
       fs::create_symlink("missing.txt", in / "gone.txt");
     }},
    {"link loop", "again",
     [](const fs::path& in, const fs::path&) {
       // The link in/d/again leads back to `in`, so a walk that followed it would go on through
       // d/again/d/again without end.
       fs::create_directory_symlink("..", in / "d" / "again");
     }},
    {"not a regular file", "pipe.bin",
     [](const fs::path& in, const fs::path&) {
       // Opening a pipe for reading normally blocks until a writer comes, so the builder has to go
       // by the file type. A failed ASSERT here leaves only this lambda, not the test.
       ASSERT_EQ(::mkfifo((in / "pipe.bin").c_str(), 0600), 0);
     }},
    {"no files at all", "in", [](const fs::path&, const fs::path&) {}},
};

TEST(PackBuilder, RejectsBadInputNamingTheFileAndWritesNothing) {
  for (const BadInput& bad : kBadInputs) {
    SCOPED_TRACE(bad.name);
    const TempDir dir;
    const fs::path in = dir.path() / "in";
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directories(in / "d");
    fs::create_directories(elsewhere);
    // The good file ensures that the refusal comes from the bad entry and not from an empty input.
    // The row without files is recognised by its name, so the two strings must stay equal.
    if (std::string_view(bad.name) != "no files at all") write_file(in / "d" / "fine.txt", "fine");
    bad.make(in, elsewhere);

    const ToolRun run = run_pack_tool({"build", in.string(), (dir.path() / "out").string()});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(bad.named_in_error), std::string::npos) << run.err;
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
    // The two entries are `in` and `elsewhere`; `out` would be created beside them, and so would a
    // temporary directory next to it.
    EXPECT_EQ(entries, 2U) << "output or temporary files were left behind";
  }
}

TEST(PackBuilder, RejectsAnUnreadableFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const TempDir dir;
  write_file(dir.path() / "in" / "locked.txt", "x");
  // The file can still be listed but not opened, so the failure comes when its content is read.
  fs::permissions(dir.path() / "in" / "locked.txt", fs::perms::none);
  const ToolRun run =
      run_pack_tool({"build", (dir.path() / "in").string(), (dir.path() / "out").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("locked.txt"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir.path() / "out"));
}

}  // namespace
}  // namespace talmire::model_pack::testing
