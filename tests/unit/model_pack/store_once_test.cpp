// The blob index is parsed lazily, exactly once, however the first reads
// race.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

#include "model_pack/pack_fixture.hpp"
#include "model_pack/pack_store.hpp"
#include "shell/core/joined_threads.hpp"

namespace talmire::model_pack::testing {
namespace {

TEST(StoreIndexOnce, RacingFirstReadsAllSucceedAfterOneParse) {
  const TempDir dir;
  write_tiny_input(dir.path() / "in");
  const MemoryPack pack = build_fixture(dir.path() / "in", dir.path() / "pack");

  std::atomic<int> parses{0};
  const PackStore store(pack.view(), [&](std::string_view text) {
    ++parses;
    // Hold the first parse open so that the other readers pile up behind it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return parse_blob_index(text);
  });
  EXPECT_EQ(parses.load(), 0) << "nothing is parsed before the first read";

  const std::vector<std::string> contents = {std::string(kCaravanText), module_text(),
                                             noise_bytes(3000)};
  constexpr std::size_t kReaders = 12;
  std::latch start(kReaders);
  std::vector<std::string> results(kReaders);
  {
    shell::JoinedThreads readers;
    for (std::size_t i = 0; i < kReaders; ++i) {
      readers.start([&, i] {
        start.arrive_and_wait();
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
