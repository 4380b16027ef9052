// The promises the shared memory of raw replies makes: a reply file is
// sealed before it leaves, the arena's descriptor for the web process can
// never be mapped or written writable, and the web process maps only what
// carries those seals.

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "shell/core/joined_threads.hpp"
#include "shell/platform/gtk/bridge/host/reply_arena.hpp"
#include "shell/platform/gtk/bridge/host/reply_channel.hpp"
#include "shell/platform/gtk/bridge/host/reply_file.hpp"
#include "shell/platform/gtk/bridge/web_extension/shared_view.hpp"
#include "shell/platform/gtk/bridge/wire/memory_file.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"
#include "support/object_leaks.hpp"

namespace talmire::shell::gtk {
namespace {

constexpr std::size_t kSize = 256 * 1024;

void fill(OwnedBytes& bytes, std::byte value) { std::ranges::fill(bytes.writable(), value); }

// Whether a writable shared mapping of `fd` can be made.
bool maps_writable(int fd, std::size_t size) {
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) return false;
  munmap(data, size);
  return true;
}

GObjectPtr<GUnixFDList> list_of(int fd) {
  GObjectPtr<GUnixFDList> fds(test_support::watched(g_unix_fd_list_new()));
  EXPECT_EQ(g_unix_fd_list_append(fds.get(), fd, nullptr), 0);
  return fds;
}

using ReplyFile = test_support::GObjectTest;
// (Not "ReplyArena": that is the class under test.)
using Arena = test_support::GObjectTest;

TEST_F(ReplyFile, IsSealedAgainstWritingShrinkingAndGrowingBeforeItLeaves) {
  OwnedBytes bytes = make_reply_file(kSize);
  ASSERT_TRUE(bytes.valid());
  fill(bytes, std::byte{0x5a});
  auto fd = seal_reply_file(bytes);
  ASSERT_TRUE(fd.has_value()) << fd.error().description;

  const int seals = fcntl(fd->get(), F_GET_SEALS);
  EXPECT_EQ(seals & (F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW),
            F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW);
  EXPECT_FALSE(maps_writable(fd->get(), kSize));
  EXPECT_EQ(ftruncate(fd->get(), 0), -1);
  EXPECT_EQ(pwrite(fd->get(), "x", 1, 0), -1);

  // What the web process sees: the bytes as written.
  auto view = extension::SharedView::map_reply_file(list_of(fd->get()).get(), 0, kSize);
  ASSERT_TRUE(view.has_value());
  EXPECT_TRUE(std::ranges::all_of(view->bytes(), [](std::byte b) { return b == std::byte{0x5a}; }));
}

TEST_F(ReplyFile, TheWebProcessRefusesAFileThatIsNotSealedOrNotTheAnnouncedSize) {
  auto unsealed = wire::create_memory_file("test-unsealed", kSize);
  ASSERT_TRUE(unsealed.has_value());
  EXPECT_FALSE(extension::SharedView::map_reply_file(list_of(unsealed->get()).get(), 0, kSize));

  OwnedBytes bytes = make_reply_file(kSize);
  ASSERT_TRUE(bytes.valid());
  auto sealed = seal_reply_file(bytes);
  ASSERT_TRUE(sealed.has_value());
  const auto fds = list_of(sealed->get());
  EXPECT_FALSE(extension::SharedView::map_reply_file(fds.get(), 0, kSize + 1));
  EXPECT_FALSE(extension::SharedView::map_reply_file(fds.get(), 1, kSize));  // no such index
  EXPECT_TRUE(extension::SharedView::map_reply_file(fds.get(), 0, kSize));
}

TEST_F(Arena, TheWebProcessDescriptorCanNeverBeMappedOrWrittenWritable) {
  auto arena = ReplyArena::create(4 * 1024 * 1024);
  ASSERT_TRUE(arena.has_value()) << arena.error().description;
  const int reader = (*arena)->reader_fd();
  const std::size_t size = (*arena)->capacity();

  EXPECT_EQ(fcntl(reader, F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_FALSE(maps_writable(reader, size));
  EXPECT_EQ(pwrite(reader, "x", 1, 0), -1);
  // Nor through a writable descriptor that a process could open anew: the
  // seals stop new writable mappings, writes and resizing for everybody.
  const std::string path = "/proc/self/fd/" + std::to_string(reader);
  const wire::UniqueFd reopened(open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (reopened.valid()) {
    EXPECT_FALSE(maps_writable(reopened.get(), size));
    EXPECT_EQ(pwrite(reopened.get(), "x", 1, 0), -1);
    EXPECT_EQ(ftruncate(reopened.get(), 0), -1);
  }
  const int seals = fcntl(reader, F_GET_SEALS);
  EXPECT_EQ(seals & wire::kArenaSeals, wire::kArenaSeals);

  // The host still writes through its own mapping, and the web process
  // reads what it wrote.
  OwnedBytes slot = (*arena)->allocate(1000);
  ASSERT_TRUE(slot.valid());
  fill(slot, std::byte{0x11});
  const auto handed = (*arena)->hand_over(slot);
  ASSERT_TRUE(handed.has_value());
  auto view = extension::SharedView::map_arena(list_of(reader).get(), 0);
  ASSERT_TRUE(view.has_value());
  const auto bytes = view->slice(handed->offset, handed->length);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_TRUE(std::ranges::all_of(*bytes, [](std::byte b) { return b == std::byte{0x11}; }));
  EXPECT_FALSE(view->slice(size - 10, 11));
  EXPECT_FALSE(view->slice(std::uint64_t{1} << 63, std::uint64_t{1} << 63));
}

TEST_F(Arena, TheWebProcessRefusesAnArenaDescriptorThatCouldWrite) {
  auto writable = wire::create_memory_file("test-arena", 1024 * 1024);
  ASSERT_TRUE(writable.has_value());
  ASSERT_TRUE(wire::add_seals(writable->get(), wire::kArenaSeals));
  EXPECT_FALSE(extension::SharedView::map_arena(list_of(writable->get()).get(), 0));
  // Read-only but without the seals: it could still shrink under the reader.
  auto plain = wire::create_memory_file("test-arena", 1024 * 1024);
  ASSERT_TRUE(plain.has_value());
  auto read_only = wire::reopen_read_only(plain->get());
  ASSERT_TRUE(read_only.has_value());
  EXPECT_FALSE(extension::SharedView::map_arena(list_of(read_only->get()).get(), 0));
}

TEST_F(Arena, SlotsComeBackWhenDroppedUnsentOrReleasedAndNotOtherwise) {
  auto made = ReplyArena::create(1024 * 1024);
  ASSERT_TRUE(made.has_value());
  auto& arena = **made;
  const std::size_t all = arena.free_bytes();
  {
    OwnedBytes unsent = arena.allocate(100'000);
    ASSERT_TRUE(unsent.valid());
    EXPECT_EQ(unsent.size(), 100'000U);
    EXPECT_LT(arena.free_bytes(), all);
  }
  EXPECT_EQ(arena.free_bytes(), all);

  OwnedBytes sent = arena.allocate(100'000);
  const auto slot = arena.hand_over(sent);
  ASSERT_TRUE(slot.has_value());
  sent = OwnedBytes();
  EXPECT_LT(arena.free_bytes(), all);  // held by the page
  EXPECT_FALSE(arena.release(slot->offset + 64));
  EXPECT_TRUE(arena.release(slot->offset));
  EXPECT_EQ(arena.free_bytes(), all);

  // Out of room: nothing, and the caller takes another path.
  EXPECT_FALSE(arena.allocate(all + 1).valid());
  // Bytes from elsewhere are not the arena's to hand over.
  EXPECT_FALSE(arena.hand_over(OwnedBytes::heap(10)));
}

// Replies are made on several worker threads while the main thread hands
// slots over and the page gives them back: no two live slots overlap, and
// every byte comes back.
TEST_F(Arena, SlotsAreHandedOutToSeveralThreadsAtOnce) {
  auto made = ReplyArena::create(4 * 1024 * 1024);
  ASSERT_TRUE(made.has_value());
  auto& arena = **made;
  const std::size_t all = arena.free_bytes();
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  constexpr std::size_t kLargest = 300'000;
  std::atomic<int> overlaps{0};
  std::atomic<int> made_count{0};
  {
    JoinedThreads threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.start([&, t] {
        const auto mark = static_cast<int>(t + 1);
        const std::vector<std::byte> pattern(kLargest, static_cast<std::byte>(mark));
        std::size_t size = 5'000 + static_cast<std::size_t>(t) * 7'919;
        for (int round = 0; round < kRounds; ++round) {
          size = size * 1'103'515'245 % (kLargest - 4'096) + 4'096;  // 4 KB to 300 KB
          OwnedBytes bytes = arena.allocate(size);
          if (!bytes.valid()) continue;  // full for now: the fallback path
          ++made_count;
          std::memset(bytes.writable().data(), mark, size);
          std::this_thread::yield();
          // Anyone writing into the same range would show here.
          if (std::memcmp(bytes.view().data(), pattern.data(), size) != 0) ++overlaps;
          if (round % 3 == 0) continue;  // dropped unsent: the slot comes back
          const auto slot = arena.hand_over(bytes);
          if (!slot || !arena.release(slot->offset)) ++overlaps;
        }
      });
    }
  }
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_GT(made_count.load(), kThreads * kRounds / 2);
  EXPECT_EQ(arena.free_bytes(), all);
  EXPECT_EQ(arena.held_slots(), 0U);
}

// The first replies of a page come from several workers at once: they
// share one arena, made once.
TEST_F(Arena, WorkersRacingForAPagesFirstArenaShareOne) {
  ArenaSource source(1024 * 1024);
  std::vector<ReplyArena*> got(4, nullptr);
  {
    JoinedThreads threads;
    for (auto& slot : got) threads.start([&source, &slot] { slot = source.get(); });
  }
  ASSERT_NE(got[0], nullptr);
  EXPECT_TRUE(std::ranges::all_of(got, [&](ReplyArena* a) { return a == got[0]; }));
  EXPECT_EQ(source.made().get(), got[0]);
  source.close();
  EXPECT_EQ(source.get(), nullptr);
}

}  // namespace
}  // namespace talmire::shell::gtk
