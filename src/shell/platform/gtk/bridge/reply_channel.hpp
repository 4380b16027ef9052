#pragma once
// What the UI process keeps for the web page behind one web view: which
// page (and so which web process) it is, and the arena its raw replies are
// made in. A new page gets a new arena; the slots the old one held go with
// the old arena.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "shell/core/owned_bytes.hpp"
#include "shell/platform/gtk/bridge/reply_arena.hpp"

namespace talmire::shell::gtk {

// Raw replies smaller than this go inline in the message.
inline constexpr std::size_t kInlineReplyLimit = std::size_t{4} * 1024;
// Raw replies from this size on that find no room in the arena go in a
// memory file of their own; smaller ones go inline.
inline constexpr std::size_t kReplyFileThreshold = std::size_t{64} * 1024;

// The arena of one page, made when the page's first raw reply needs it (a
// page that reads nothing large never costs one).
class ArenaSource {
 public:
  explicit ArenaSource(std::size_t size) : size_(size) {}
  // The arena, made on first use; null when it cannot be made (then every
  // reply takes the fallback path, and making it is not tried again).
  ReplyArena* get();
  [[nodiscard]] const std::shared_ptr<ReplyArena>& made() const noexcept { return arena_; }

 private:
  std::size_t size_;
  bool failed_ = false;
  std::shared_ptr<ReplyArena> arena_;
};

class ReplyChannel {
 public:
  explicit ReplyChannel(std::size_t arena_size = kReplyArenaSize)
      : arena_size_(arena_size), source_(std::make_shared<ArenaSource>(arena_size)) {}

  // A batch of calls from page `page_token` arrived, giving back the slots at
  // `releases` of the arena `arena_id`. Slots of another arena, or not held,
  // are ignored. A new token is a new page: it gets a new arena source.
  void on_calls(std::uint64_t page_token, std::uint64_t arena_id,
                std::span<const std::uint64_t> releases);
  // The web process is gone: its arena goes (once nothing else holds it).
  void reset();

  // The current page's arena, null until made.
  [[nodiscard]] const std::shared_ptr<ReplyArena>& arena() const noexcept {
    return source_->made();
  }
  // Where the current page's arena comes from, for the answers of a batch.
  [[nodiscard]] const std::shared_ptr<ArenaSource>& source() const noexcept { return source_; }
  // Where this page's raw replies are made: the arena, else a reply file
  // from kReplyFileThreshold on, else the heap.
  [[nodiscard]] ByteAllocator allocator() const;

 private:
  std::size_t arena_size_;
  std::uint64_t page_token_ = 0;  // of the page the arena source is for; 0 before any
  std::shared_ptr<ArenaSource> source_;
};

}  // namespace talmire::shell::gtk
