// The blob index is parsed lazily, exactly once, however the first reads
// race.

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <fstream>
#include <iterator>
#include <latch>
#include <string>

#include "model_pack/pack_fixture.hpp"
#include "model_pack/pack_store.hpp"
#include "shell/core/joined_threads.hpp"
#include "thread_waits.hpp"

namespace talmire::model_pack::testing {
namespace {

constexpr std::size_t kReaders = 12;

// The readers, each counted once it has called read() and seen waiting
// there: asleep, which is where a reader stays while another parses.
class Readers {
 public:
  // Called by each reader just before it reads.
  void arrive(std::size_t reader) {
#if defined(__linux__)
    tids_[reader] = static_cast<int>(::gettid());
#endif
    ++arrived_;
  }
  // True once every reader but `self` has arrived and is asleep or parsing
  // (of `parses` parses under way, one is the caller's).
  [[nodiscard]] bool all_waiting(int parses) const {
    if (arrived_.load() < kReaders) return false;
#if defined(__linux__)
    std::size_t asleep = 0;
    for (const auto& tid : tids_) {
      if (tid.load() != static_cast<int>(::gettid()) && state(tid.load()) == 'S') ++asleep;
    }
    return asleep + static_cast<std::size_t>(parses - 1) >= kReaders - 1;
#else
    return true;  // no portable way to see a thread wait; arriving must do
#endif
  }

 private:
#if defined(__linux__)
  // The thread's scheduling state from /proc ('R' running, 'S' asleep...).
  static char state(int tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() ? text[end + 2] : '?';
  }
  std::array<std::atomic<int>, kReaders> tids_{};
#endif
  std::atomic<std::size_t> arrived_{0};
};

TEST(StoreIndexOnce, RacingFirstReadsAllSucceedAfterOneParse) {
  const TempDir dir;
  write_tiny_input(dir.path() / "in");
  const MemoryPack pack = build_fixture(dir.path() / "in", dir.path() / "pack");

  std::atomic<int> parses{0};
  Readers readers;
  const PackStore store(pack.view(), [&](std::string_view text) {
    ++parses;
    // Holds the first parse open until every other reader waits for it (or,
    // were the index parsed more than once, parses too).
    EXPECT_TRUE(test_support::spin_until([&] { return readers.all_waiting(parses.load()); }));
    return parse_blob_index(text);
  });
  EXPECT_EQ(parses.load(), 0) << "nothing is parsed before the first read";

  const std::vector<std::string> contents = {std::string(kCaravanText), module_text(),
                                             noise_bytes(3000)};
  std::latch start(kReaders);
  std::vector<std::string> results(kReaders);
  {
    shell::JoinedThreads threads;
    for (std::size_t i = 0; i < kReaders; ++i) {
      threads.start([&, i] {
        start.arrive_and_wait();
        readers.arrive(i);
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
