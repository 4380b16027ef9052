#pragma once
// What the UI process keeps for the web page behind one web view: the arena
// its raw replies are made in. The arena's life follows what the UI process
// sees of the page (a new web process, page object or document), never
// anything the page says: at most one live arena, plus one retiring while
// the page still holds slots of it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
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

// How many bytes of reply files the UI process makes for one web process
// over its life: as much again as its arena (64 MiB: 27 of the largest pack
// file, hundreds of the typical one). The web process may keep every file
// it is sent, whatever it says, and the UI process cannot see a descriptor
// close there: so bytes sent never come back while the web process lives,
// and what a web process can hold of the system's shared memory is its
// arena and this, whatever it does. A working page needs files only when
// its arena is full; past the budget, its large replies wait for room in
// the arena (wire::ReplyKind::again).
inline constexpr std::size_t kReplyFileBudget = std::size_t{64} * 1024 * 1024;

// The bytes of reply files made for one web process: taken before a file is
// made, given back only for a file dropped without having left. Answers may
// be made on any thread.
class FileBudget {
 public:
  explicit FileBudget(std::size_t limit) noexcept : limit_(limit) {}
  // Takes `bytes` unless that would pass the limit (then takes nothing).
  bool take(std::size_t bytes) noexcept;
  // Gives back `bytes` of a file that never left, at most what is taken.
  void give_back(std::size_t bytes) noexcept;
  [[nodiscard]] std::size_t taken() const noexcept { return taken_.load(); }
  [[nodiscard]] std::size_t limit() const noexcept { return limit_; }

 private:
  std::size_t limit_;
  std::atomic<std::size_t> taken_{0};
};

// What a web process's page has sent and the UI process has not answered
// yet: calls, and their bytes as the wire counts them (every field). Taken
// when a calls message is admitted, on the main thread; given back when its
// answers leave or are let go, on any thread.
struct CallsInFlight {
  std::atomic<std::size_t> calls{0};
  std::atomic<std::size_t> bytes{0};
};

// What became of a raw reply whose bytes found no room when they were asked
// for (nothing was made for them).
enum class NoRoom : std::uint8_t {
  none,           // made
  again,          // the arena may have room later: the page sends the call again
  undeliverable,  // they can never go: the call fails with kReplyUndeliverable
};
// Told, on the answering thread, when a call's allocator finds no room.
using NoRoomNote = std::function<void(NoRoom)>;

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
  // are ignored). An arena the page could not map is not used again for it.
  // False, with nothing changed, for a provable lie: more releases than the
  // page holds slots of that arena.
  [[nodiscard]] bool on_calls(const wire::CallsHeader& header);
  // The view shows a new document in the same page object: the calls of
  // the old one are not answered, but count as in flight until they are let
  // go (the extension counts them so too). The arena stays: the extension's
  // channel outlives documents, so a page that reloads makes no new shared
  // memory.
  void new_document() { next_page(); }
  // The view shows a new page object (the engine's doing, when it changes
  // the page's web process): the live arena retires (an older retiring one
  // goes), the next raw reply makes a new one, and the new page's calls
  // count afresh. The reply files made so far still count.
  void renew();
  // Whether the live arena should be allocated ahead: only a web
  // process's first one is (main thread only).
  [[nodiscard]] bool take_warm_turn() noexcept {
    TALMIRE_REQUIRE_MAIN_THREAD();
    return !std::exchange(warmed_, true);
  }
  // The web process is gone, and every mapping and descriptor it had:
  // every arena goes (once the answers being made let go of it), and no
  // reply file or call counts any more.
  void reset();

  // The live arena, null until made.
  [[nodiscard]] std::shared_ptr<ReplyArena> arena() const { return source_->made(); }
  // The retiring arena, null when there is none.
  [[nodiscard]] const std::shared_ptr<ReplyArena>& retiring() const noexcept { return retiring_; }
  // The web process's reply files, for the answers of a batch.
  [[nodiscard]] const std::shared_ptr<FileBudget>& files() const noexcept { return files_; }
  // Where the live arena comes from, for the answers of a batch.
  [[nodiscard]] const std::shared_ptr<ArenaSource>& source() const noexcept { return source_; }
  // Where one call's raw reply is made: under kInlineReplyLimit on the heap;
  // else a slot of the arena (for a call run in place, shell::InPlace,
  // only if it is made already: never made there, nor waited for); else, from
  // kReplyFileThreshold on, a reply
  // file if the budget has room (taken first). Else nothing is made and
  // `no_room` hears why: again when the bytes could fit the arena once the
  // page gives room back; the heap when they are under the file threshold
  // and the page has no arena (they go inline); undeliverable otherwise.
  [[nodiscard]] ByteAllocator allocator(NoRoomNote no_room) const;
  // The page's calls and bytes waiting for answers to be sent (any thread).
  [[nodiscard]] const std::shared_ptr<CallsInFlight>& in_flight() const noexcept {
    return in_flight_;
  }
  // The page that calls now; ended when it goes (renew(), reset()).
  [[nodiscard]] const std::shared_ptr<PageLifetime>& page() const noexcept { return page_; }

 private:
  // The page that called goes: its answers are not sent.
  void next_page();
  void drop_retiring_once_empty();

  std::size_t arena_size_;
  std::size_t file_budget_;
  std::shared_ptr<ArenaSource> source_;
  std::shared_ptr<ReplyArena> retiring_;
  std::shared_ptr<FileBudget> files_;
  std::shared_ptr<PageLifetime> page_ = std::make_shared<PageLifetime>();
  bool warmed_ = false;  // this web process's first arena was allocated ahead
  std::shared_ptr<CallsInFlight> in_flight_ = std::make_shared<CallsInFlight>();
};

}  // namespace talmire::shell::gtk
