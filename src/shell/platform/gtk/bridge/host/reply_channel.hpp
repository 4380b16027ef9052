#pragma once
// What the UI process keeps for the web page behind one web view: the arena
// its raw replies are made in. The arena's life follows what the UI process
// sees of the page (a new web process, page object or document), never
// anything the page says: at most one live arena, plus one retiring while
// the page still holds slots of it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "shell/core/ipc_types.hpp"
#include "shell/core/owned_bytes.hpp"
#include "shell/core/thread_check.hpp"
#include "shell/platform/gtk/bridge/host/reply_arena.hpp"
#include "shell/platform/gtk/bridge/wire/calls_message.hpp"

namespace talmire::shell::gtk {

// Raw replies smaller than this go inline in the message.
inline constexpr std::size_t kInlineReplyLimit = std::size_t{4} * 1024;
// Raw replies from this size on that find no room in the arena go in a
// memory file of their own; smaller ones go inline.
inline constexpr std::size_t kReplyFileThreshold = std::size_t{64} * 1024;

// How many bytes of reply files one page may hold at once. A page copies
// each file out and closes it as its reply arrives, so a working page stays
// far below; the figure bounds what a page that keeps them holds of the
// system's shared memory: as much again as its arena (64 MiB: 27 of the
// largest pack file, hundreds of the typical one). Past it, raw replies go
// inline in the message.
inline constexpr std::size_t kReplyFileBudget = std::size_t{64} * 1024 * 1024;

// The bytes of reply files a page holds: taken as each one is sent, given
// back when the page says it closed them. Answers may be built on any
// thread.
class FileBudget {
 public:
  explicit FileBudget(std::size_t limit) noexcept : limit_(limit) {}
  // Takes `bytes` unless that would pass the limit (then takes nothing).
  bool take(std::size_t bytes) noexcept;
  // Gives back `bytes`, at most what is taken.
  void give_back(std::uint64_t bytes) noexcept;
  [[nodiscard]] std::size_t taken() const noexcept { return taken_.load(); }
  [[nodiscard]] std::size_t limit() const noexcept { return limit_; }

 private:
  std::size_t limit_;
  std::atomic<std::size_t> taken_{0};
};

// The arena of one page, made once the page uses the bridge (a page that
// never calls costs none), by whichever thread asks first: the arena's
// maker ahead of the first raw reply, or that reply. Answers are made on
// worker threads: every member may be called from any thread.
class ArenaSource {
 public:
  explicit ArenaSource(std::size_t size) : size_(size) {}
  // The arena, made now unless it is made already or being made (then this
  // waits for it); null when it cannot be made or the source is closed
  // (then every reply takes the fallback path).
  ReplyArena* get();
  // The arena if it is made; never waits.
  [[nodiscard]] std::shared_ptr<ReplyArena> made() const;
  // Whether get() would make it.
  [[nodiscard]] bool unmade() const;
  // No arena from this source any more: the answers still being made take
  // the fallback path.
  void close() noexcept { closed_.store(true); }

 private:
  std::size_t size_;
  std::atomic<bool> closed_{false};
  std::mutex making_;         // held while the arena is made
  mutable std::mutex mutex_;  // guards the two below
  bool tried_ = false;
  std::shared_ptr<ReplyArena> arena_;
};

// Its own state is the main thread's: every member that changes it runs
// there. What it hands to a batch's answers (source(), files(),
// outstanding(), page()) is read from any thread.
class ReplyChannel {
 public:
  explicit ReplyChannel(std::size_t arena_size = kReplyArenaSize,
                        std::size_t file_budget = kReplyFileBudget)
      : arena_size_(arena_size),
        file_budget_(file_budget),
        source_(std::make_shared<ArenaSource>(arena_size)),
        files_(std::make_shared<FileBudget>(file_budget)) {}

  // A calls message arrived. Its releases give back slots of the arena the
  // page maps (the live one or the retiring one; others, or slots not held,
  // are ignored), and the reply files it closed count no more. An arena the
  // page could not map is not used again for it. False, with nothing
  // changed, for a provable lie: more releases than the page holds slots of
  // that arena, or more bytes of reply files closed than it was sent.
  [[nodiscard]] bool on_calls(const wire::CallsHeader& header);
  // The view shows a new document in the same page object: the calls of
  // the old one are not answered, and the next calls count afresh. The
  // arena stays: the extension's channel outlives documents, so a page
  // that reloads makes no new shared memory.
  void new_document() { next_page(); }
  // The view shows a new page object: the live arena retires (an older
  // retiring one goes), and the next raw reply makes a new one.
  void renew();
  // Whether the live arena should be allocated ahead: only a web
  // process's first one is (main thread only).
  [[nodiscard]] bool take_warm_turn() noexcept {
    TALMIRE_REQUIRE_MAIN_THREAD();
    return !std::exchange(warmed_, true);
  }
  // The web process is gone, and every mapping and descriptor it had:
  // every arena goes (once the answers being made let go of it), and no
  // reply file counts any more.
  void reset();

  // The live arena, null until made.
  [[nodiscard]] std::shared_ptr<ReplyArena> arena() const { return source_->made(); }
  // The retiring arena, null when there is none.
  [[nodiscard]] const std::shared_ptr<ReplyArena>& retiring() const noexcept { return retiring_; }
  // The page's reply files, for the answers of a batch.
  [[nodiscard]] const std::shared_ptr<FileBudget>& files() const noexcept { return files_; }
  // Where the live arena comes from, for the answers of a batch.
  [[nodiscard]] const std::shared_ptr<ArenaSource>& source() const noexcept { return source_; }
  // Where this page's raw replies are made: the arena, else a reply file
  // from kReplyFileThreshold on, else the heap.
  [[nodiscard]] ByteAllocator allocator() const;
  // How many of the page's calls wait for answers to be sent (any thread).
  [[nodiscard]] const std::shared_ptr<std::atomic<std::size_t>>& outstanding() const noexcept {
    return outstanding_;
  }
  // The page that calls now; ended when it goes (renew(), reset()).
  [[nodiscard]] const std::shared_ptr<PageLifetime>& page() const noexcept { return page_; }

 private:
  // The page that called goes: its answers are not sent, and the next
  // calls count afresh.
  void next_page();
  void drop_retiring_once_empty();

  std::size_t arena_size_;
  std::size_t file_budget_;
  std::shared_ptr<ArenaSource> source_;
  std::shared_ptr<ReplyArena> retiring_;
  std::shared_ptr<FileBudget> files_;
  std::shared_ptr<PageLifetime> page_ = std::make_shared<PageLifetime>();
  bool warmed_ = false;  // this web process's first arena was allocated ahead
  std::shared_ptr<std::atomic<std::size_t>> outstanding_ =
      std::make_shared<std::atomic<std::size_t>>(0);
};

}  // namespace talmire::shell::gtk
