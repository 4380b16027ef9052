// Faults that only a malformed build can cause end the process with a
// report on standard error and exit status 101.

#include <gtest/gtest.h>

#include "model_pack/fatal_error.hpp"
#include "model_pack/pack_fixture.hpp"
#include "model_pack/pack_store.hpp"

namespace talmire::model_pack::testing {
namespace {

const std::string kDigest(64, 'a');

class StoreFatal : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StoreFatal, AnIndexThatDoesNotParseIsReportedWithLineAndColumn) {
  const std::string blob(64, '\0');
  for (const std::string& text :
       {std::string(), std::string("{"), std::string("{\"" + kDigest + "\":[0,1,2],}"),
        std::string("{\n  \"" + kDigest + "\": [0, 1 2]\n}")}) {
    SCOPED_TRACE(text);
    const PackStore store(
        {.manifest = "", .index_text = text, .blob = std::as_bytes(std::span(blob))});
    EXPECT_EXIT((void)store.read(kDigest), ::testing::ExitedWithCode(kFatalExitStatus),
                "^Valid embedded model pack index: .*line [0-9]+, column [0-9]+");
  }
}

TEST_F(StoreFatal, AnIndexOfTheWrongFormIsFatalToo) {
  const std::string blob(64, '\0');
  for (const std::string& value :
       {std::string("[0,1]"), std::string("[0,1,2,3]"), std::string("[0,1,-2]"),
        std::string("[0,1,2.5]"), std::string("[0,1,18446744073709551616]"),
        std::string("\"x\"")}) {
    SCOPED_TRACE(value);
    const std::string text = "{\"" + kDigest + "\":" + value + "}";
    const PackStore store(
        {.manifest = "", .index_text = text, .blob = std::as_bytes(std::span(blob))});
    // Even a digest that is not in the index: the index is built first.
    EXPECT_EXIT((void)store.read("absent"), ::testing::ExitedWithCode(kFatalExitStatus),
                "^Valid embedded model pack index: .*line 1, column 2");
  }
  const PackStore store(
      {.manifest = "", .index_text = "[]", .blob = std::as_bytes(std::span(blob))});
  EXPECT_EXIT((void)store.read(kDigest), ::testing::ExitedWithCode(kFatalExitStatus),
              "^Valid embedded model pack index");
}

TEST_F(StoreFatal, AnEntryOutsideTheBlobIsFatal) {
  const std::string blob(64, '\0');
  for (const std::string& entry :
       {std::string("[64,1,1]"), std::string("[60,5,1]"), std::string("[65,0,0]"),
        std::string("[18446744073709551615,2,1]")}) {
    SCOPED_TRACE(entry);
    const std::string text = "{\"" + kDigest + "\":" + entry + "}";
    const PackStore store(
        {.manifest = "", .index_text = text, .blob = std::as_bytes(std::span(blob))});
    EXPECT_EXIT((void)store.read(kDigest), ::testing::ExitedWithCode(kFatalExitStatus),
                "lies outside the blob");
  }
}

TEST(StoreFatalThroughTool, ReadReportsAndExitsWith101) {
  const TempDir dir;
  write_file(dir.path() / "in" / "x.txt", "x");
  MemoryPack pack = build_fixture(dir.path() / "in", dir.path() / "pack");
  pack.index_text = "{\"" + sha256_hex("x") + "\":[0,1,2]";  // cut short
  pack.save(dir.path() / "pack");
  const ToolRun run = run_pack_tool({"read", (dir.path() / "pack").string(), sha256_hex("x")});
  EXPECT_EQ(run.status, 101);
  EXPECT_TRUE(run.err.starts_with("Valid embedded model pack index: ")) << run.err;
  EXPECT_NE(run.err.find("line 1, column"), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.empty());
}

}  // namespace
}  // namespace talmire::model_pack::testing
