// talmire-pack verify and read.

#include <gtest/gtest.h>

#include <regex>

#include "model_pack/pack_fixture.hpp"

namespace talmire::model_pack::testing {
namespace {

// The stand-in input is made from a fixed seed, so the pack is the same on
// every build: its exact figures pin the input (and its revision) and how
// it is deflated. When the stand-in generator changes, these change with it.
TEST(PackToolVerify, TheBuiltPackHasTheStandInShape) {
  const ToolRun run = run_pack_tool({"verify", TALMIRE_BUILT_PACK_DIR});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::regex line(
      "pack ok: ([0-9]+) paths, ([0-9]+) distinct contents, ([0-9]+) unpacked bytes, ([0-9]+) "
      "blob bytes, ([0-9]+) members longer than their content\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(run.out, m, line)) << run.out;
  EXPECT_EQ(std::stoull(m[1]), 448U);
  EXPECT_EQ(std::stoull(m[2]), 447U);
  EXPECT_EQ(std::stoull(m[3]), 73'327'805U);
  EXPECT_EQ(std::stoull(m[4]), 66'108'088U);
  EXPECT_EQ(std::stoull(m[5]), 34U);
  const auto manifest = nlohmann::json::parse(
      read_file(std::filesystem::path(TALMIRE_BUILT_PACK_DIR) / "manifest.json"));
  EXPECT_EQ(manifest.at("revision"),
            "9957293ca2ca41f57b6aa19dbcea540611f1d6c0b6d3dda8b1f86a23156303e1");
}

class PackToolOverFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    write_tiny_input(dir_.path() / "in");
    pack_ = build_fixture(dir_.path() / "in", dir_.path() / "pack");
  }
  [[nodiscard]] std::string pack_dir() const { return (dir_.path() / "pack").string(); }

  TempDir dir_;
  MemoryPack pack_;
};

TEST_F(PackToolOverFixture, VerifyCountsTheFixture) {
  const ToolRun run = run_pack_tool({"verify", pack_dir()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("pack ok: 4 paths, 3 distinct contents, ")) << run.out;
}

struct Violation {
  const char* name;
  void (*apply)(MemoryPack&);
  const char* named;  // what the error must mention
};

const Violation kViolations[] = {
    {"revision", [](MemoryPack& p) { p.manifest[p.manifest.find("\"revision\":\"") + 12] ^= 1; },
     "revision"},
    {"whitespace in the index", [](MemoryPack& p) { p.index_text.insert(1, " "); }, "canonical"},
    {"keys out of order",
     [](MemoryPack& p) {
       const std::string text = p.index_text.substr(1, p.index_text.size() - 2);
       const auto comma = text.find("],\"");
       p.index_text = "{" + text.substr(comma + 2) + "," + text.substr(0, comma + 1) + "}";
     },
     "ascending"},
    {"size differs from the manifest",
     [](MemoryPack& p) { p.set_field(sha256_hex(kCaravanText), 2, 41); }, "manifest size"},
    {"CRC-32 wrong",
     [](MemoryPack& p) {
       auto m = p.member(sha256_hex(module_text()));
       m[m.size() - 8] ^= 1;
     },
     "does not unpack"},
    {"a byte after the last member", [](MemoryPack& p) { p.blob += '\0'; },
     "after its last member"},
    {"an entry without a path",
     [](MemoryPack& p) {
       auto index = p.index();
       index[std::string(64, 'f')] = {p.blob.size(), 0, 0};
       p.set_index(index);
     },
     "belongs to no path"},
};

TEST_F(PackToolOverFixture, VerifyNamesTheFirstViolation) {
  for (const Violation& violation : kViolations) {
    SCOPED_TRACE(violation.name);
    MemoryPack damaged = pack_;
    violation.apply(damaged);
    damaged.save(dir_.path() / "pack");
    const ToolRun run = run_pack_tool({"verify", pack_dir()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(violation.named), std::string::npos) << run.err;
  }
}

TEST_F(PackToolOverFixture, ReadWritesTheContentOrTheStoresMessage) {
  const ToolRun found = run_pack_tool({"read", pack_dir(), sha256_hex(module_text())});
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out, module_text());

  const ToolRun missing = run_pack_tool({"read", pack_dir(), sha256_hex("absent")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Model asset unavailable\n");
  EXPECT_TRUE(missing.out.empty());

  pack_.set_field(sha256_hex(module_text()), 2, module_text().size() + 1);
  pack_.save(dir_.path() / "pack");
  const ToolRun mismatch = run_pack_tool({"read", pack_dir(), sha256_hex(module_text())});
  EXPECT_EQ(mismatch.status, 1);
  EXPECT_EQ(mismatch.err, "Embedded model size mismatch\n");
}

}  // namespace
}  // namespace talmire::model_pack::testing
