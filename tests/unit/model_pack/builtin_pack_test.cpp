// The pack compiled into the program, read through model_pack_read.

#include <gtest/gtest.h>

#include <map>

#include "model_pack/pack_fixture.hpp"
#include "model_pack/store.hpp"

namespace talmire::model_pack::testing {
namespace {

nlohmann::json manifest_files() {
  return nlohmann::json::parse(builtin_pack().manifest).at("files");
}

TEST(BuiltinPack, TheSystemTakesTheAdviceToReadItAhead) {
  // Refused (for one, when the range is not page-aligned): no readahead.
  EXPECT_TRUE(prefetch_builtin_pack());
}

TEST(BuiltinPack, IsTheBuiltPackByteForByte) {
  const PackView pack = builtin_pack();
  const std::filesystem::path dir = TALMIRE_BUILT_PACK_DIR;
  EXPECT_EQ(pack.manifest, read_file(dir / "manifest.json"));
  EXPECT_EQ(pack.index_text, read_file(dir / "index.json"));
  EXPECT_TRUE(as_string(pack.blob) == read_file(dir / "blob.bin"));
}

TEST(BuiltinPack, EveryDigestReadsToTheSizeAndDigestOfTheManifest) {
  const nlohmann::json files = manifest_files();
  std::map<std::string, std::uint64_t> contents;
  for (const auto& [path, file] : files.items()) {
    contents.emplace(file.at("sha256").get<std::string>(), file.at("size").get<std::uint64_t>());
  }
  for (const auto& [digest, size] : contents) {
    auto read = model_pack_read(digest);
    ASSERT_TRUE(read.has_value()) << digest << ": " << message(read.error());
    EXPECT_EQ(read->size(), size) << digest;
    EXPECT_EQ(sha256_hex(as_string(read->view())), digest);
  }
}

TEST(BuiltinPack, TheLastMemberEndsAtTheBlobsEnd) {
  const auto index = nlohmann::json::parse(builtin_pack().index_text);
  std::uint64_t end = 0;
  for (const auto& [digest, entry] : index.items()) {
    end = std::max(end, entry[0].get<std::uint64_t>() + entry[1].get<std::uint64_t>());
  }
  EXPECT_EQ(end, builtin_pack().blob.size());
}

TEST(BuiltinPack, AContentUnderTwoPathsReadsTheSameForBoth) {
  const nlohmann::json files = manifest_files();
  std::map<std::string, std::vector<std::string>> paths_by_digest;
  for (const auto& [path, file] : files.items()) {
    paths_by_digest[file.at("sha256").get<std::string>()].push_back(path);
  }
  const auto shared =
      std::ranges::find_if(paths_by_digest, [](const auto& p) { return p.second.size() == 2; });
  ASSERT_NE(shared, paths_by_digest.end());
  auto first = model_pack_read(shared->first);
  auto second = model_pack_read(shared->first);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(as_string(first->view()) == as_string(second->view()));
  EXPECT_NE(first->view().data(), second->view().data()) << "each read owns its buffer";
}

TEST(BuiltinPack, GzipContentComesBackStillCompressed) {
  const nlohmann::json files = manifest_files();
  for (const auto& [path, file] : files.items()) {
    if (!path.ends_with(".mesh")) continue;
    auto read = model_pack_read(file.at("sha256").get<std::string>());
    ASSERT_TRUE(read.has_value());
    const auto bytes = read->view();
    ASSERT_GE(bytes.size(), 2U);
    EXPECT_EQ(bytes[0], std::byte{0x1f}) << path;
    EXPECT_EQ(bytes[1], std::byte{0x8b}) << path;
  }
}

TEST(BuiltinPack, StringsThatAreNotKeysAreUnavailable) {
  const nlohmann::json files = manifest_files();
  const std::string digest = files.begin().value().at("sha256").get<std::string>();
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& candidate :
       {std::string(), upper, digest + " ", sha256_hex("not in the pack")}) {
    auto read = model_pack_read(candidate);
    ASSERT_FALSE(read.has_value()) << candidate;
    EXPECT_EQ(read.error(), StoreError::unavailable);
  }
}

}  // namespace
}  // namespace talmire::model_pack::testing
