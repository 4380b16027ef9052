// The blob index is parsed lazily, exactly once, however the first reads
// race.

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

#include "model_pack/pack_fixture.hpp"
#include "model_pack/pack_store.hpp"
#include "shell/core/joined_threads.hpp"
#include "support/thread_waits.hpp"

namespace talmire::model_pack::testing {
namespace {

TEST(StoreIndexOnce, RacingFirstReadsAllSucceedAfterOneParse) {
  const TempDir dir;
  write_tiny_input(dir.path() / "in");
  const MemoryPack pack = build_fixture(dir.path() / "in", dir.path() / "pack");

  constexpr std::size_t kReaders = 12;
  std::atomic<int> parses{0};
  std::atomic<std::size_t> reading{0};  // readers that have called read()
  const PackStore store(pack.view(), [&](std::string_view text) {
    ++parses;
    // Holds the first parse open until every reader has come to read.
    EXPECT_TRUE(test_support::spin_until([&] { return reading.load() == kReaders; }));
    return parse_blob_index(text);
  });
  EXPECT_EQ(parses.load(), 0) << "nothing is parsed before the first read";

  const std::vector<std::string> contents = {std::string(kCaravanText), module_text(),
                                             noise_bytes(3000)};
  std::latch start(kReaders);
  std::vector<std::string> results(kReaders);
  {
    shell::JoinedThreads readers;
    for (std::size_t i = 0; i < kReaders; ++i) {
      readers.start([&, i] {
        start.arrive_and_wait();
        ++reading;
        auto read = store.read(sha256_hex(contents[i % contents.size()]));
        results[i] =
            read ? as_string(read->view()) : "error: " + std::string(message(read.error()));
      });
    }
  }
  EXPECT_EQ(parses.load(), 1);
  for (std::size_t i = 0; i < kReaders; ++i) EXPECT_EQ(results[i], contents[i % contents.size()]);
  (void)store.read("later read");
  EXPECT_EQ(parses.load(), 1);
}

}  // namespace
}  // namespace talmire::model_pack::testing
