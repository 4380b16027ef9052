// The store over fixture packs made by the builder and then damaged on
// purpose: checks in the order presence, unpacking, length.

#include <gtest/gtest.h>

#include <functional>

#include "model_pack/pack_fixture.hpp"
#include "model_pack/pack_store.hpp"

namespace talmire::model_pack::testing {
namespace {

class StoreOverFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    write_tiny_input(dir_.path() / "in");
    pack_ = build_fixture(dir_.path() / "in", dir_.path() / "pack");
  }

  TempDir dir_;
  MemoryPack pack_;
  const std::string module_ = sha256_hex(module_text());
  const std::string caravan_ = sha256_hex(kCaravanText);
};

TEST_F(StoreOverFixture, ReadsEveryContentAsTheBuilderSawIt) {
  const PackStore store(pack_.view());
  for (const std::string& content : {std::string(kCaravanText), module_text(), noise_bytes(3000)}) {
    auto read = store.read(sha256_hex(content));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(as_string(read->view()), content);
  }
}

TEST_F(StoreOverFixture, ReadingTwiceGivesTwoSeparateEqualBuffers) {
  const PackStore store(pack_.view());
  auto first = store.read(module_);
  auto second = store.read(module_);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(as_string(first->view()), as_string(second->view()));
  EXPECT_NE(first->view().data(), second->view().data());
}

TEST_F(StoreOverFixture, TheBufferIsReservedFromTheAllocatorAtExactlyTheSize) {
  std::vector<std::size_t> requests;
  const shell::ByteAllocator allocate = [&](std::size_t size) {
    requests.push_back(size);
    return shell::OwnedBytes::heap(size);
  };
  const PackStore store(pack_.view());
  auto read = store.read(module_, allocate);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(requests, std::vector<std::size_t>{module_text().size()});
}

struct Damage {
  const char* name;
  std::function<void(MemoryPack&, const std::string& digest)> apply;
  StoreError expected;
};

void flip(MemoryPack& pack, const std::string& digest, std::ptrdiff_t from_end) {
  auto member = pack.member(digest);
  member[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(member.size()) - from_end)] ^= 0x01;
}

std::uint64_t field(const MemoryPack& pack, const std::string& digest, std::size_t i) {
  return pack.index().at(digest).at(i).get<std::uint64_t>();
}

const std::vector<Damage>& damages() {
  static const std::vector<Damage> table = {
      {"CRC-32 in the trailer", [](MemoryPack& p, const std::string& d) { flip(p, d, 8); },
       StoreError::could_not_read},
      {"length in the trailer", [](MemoryPack& p, const std::string& d) { flip(p, d, 4); },
       StoreError::could_not_read},
      {"deflate data", [](MemoryPack& p, const std::string& d) { p.member(d)[20] ^= '\x5a'; },
       StoreError::could_not_read},
      {"header not gzip", [](MemoryPack& p, const std::string& d) { p.member(d)[0] = 0; },
       StoreError::could_not_read},
      {"member cut short by one byte",
       [](MemoryPack& p, const std::string& d) { p.set_field(d, 1, field(p, d, 1) - 1); },
       StoreError::could_not_read},
      {"member cut before its trailer",
       [](MemoryPack& p, const std::string& d) { p.set_field(d, 1, field(p, d, 1) - 9); },
       StoreError::could_not_read},
      {"a byte after the member",
       [](MemoryPack& p, const std::string& d) {
         p.blob.insert(field(p, d, 0) + field(p, d, 1), 1, '\0');
         p.set_field(d, 1, field(p, d, 1) + 1);
       },
       StoreError::could_not_read},
      {"size one less",
       [](MemoryPack& p, const std::string& d) { p.set_field(d, 2, field(p, d, 2) - 1); },
       StoreError::size_mismatch},
      {"size one more",
       [](MemoryPack& p, const std::string& d) { p.set_field(d, 2, field(p, d, 2) + 1); },
       StoreError::size_mismatch},
      {"size zero", [](MemoryPack& p, const std::string& d) { p.set_field(d, 2, 0); },
       StoreError::size_mismatch},
      // The member is unpacked to its end before the length is judged.
      {"size one less and CRC-32 wrong",
       [](MemoryPack& p, const std::string& d) {
         flip(p, d, 8);
         p.set_field(d, 2, field(p, d, 2) - 1);
       },
       StoreError::could_not_read},
      {"size far less and deflate data damaged",
       [](MemoryPack& p, const std::string& d) {
         p.member(d)[static_cast<std::size_t>(p.member(d).size() / 2)] ^= '\x5a';
         p.set_field(d, 2, 3);
       },
       StoreError::could_not_read},
      {"size one more and length in the trailer wrong",
       [](MemoryPack& p, const std::string& d) {
         flip(p, d, 4);
         p.set_field(d, 2, field(p, d, 2) + 1);
       },
       StoreError::could_not_read},
  };
  return table;
}

TEST_F(StoreOverFixture, DamagedMembersGiveTheirFixedErrors) {
  for (const Damage& damage : damages()) {
    for (const std::string& digest : {module_, sha256_hex(noise_bytes(3000))}) {
      SCOPED_TRACE(std::string(damage.name) + " in " + digest);
      MemoryPack damaged = pack_;
      damage.apply(damaged, digest);
      const PackStore store(damaged.view());
      auto read = store.read(digest);
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error(), damage.expected);
      // Other contents are untouched by the damage.
      EXPECT_TRUE(store.read(caravan_).has_value());
    }
  }
}

TEST_F(StoreOverFixture, DigestsThatAreNotKeysAreUnavailable) {
  std::string upper = caravan_;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const PackStore store(pack_.view());
  for (const std::string& digest :
       {std::string(), upper, caravan_ + " ", " " + caravan_, caravan_.substr(1),
        sha256_hex("content that is not in the pack")}) {
    SCOPED_TRACE(digest);
    auto read = store.read(digest);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), StoreError::unavailable);
  }
}

TEST(StoreMessages, AreTheFixedTexts) {
  EXPECT_EQ(message(StoreError::unavailable), "Model asset unavailable");
  EXPECT_EQ(message(StoreError::could_not_read), "Embedded model could not be read");
  EXPECT_EQ(message(StoreError::size_mismatch), "Embedded model size mismatch");
}

}  // namespace
}  // namespace talmire::model_pack::testing
