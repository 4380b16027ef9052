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

class ReplyChannel {
 public:
  explicit ReplyChannel(std::size_t arena_size = kReplyArenaSize) : arena_size_(arena_size) {}

  // A batch of calls from page `page_token` arrived, giving back the slots at
  // `releases` of the arena `arena_id`. Slots of another arena, or not held,
  // are ignored. The arena is made at a page's first call.
  void on_calls(std::uint64_t page_token, std::uint64_t arena_id,
                std::span<const std::uint64_t> releases);
  // The web process is gone: its arena goes (once nothing else holds it).
  void reset() noexcept;

  // The current arena; null when none could be made.
  [[nodiscard]] const std::shared_ptr<ReplyArena>& arena() const noexcept { return arena_; }
  // Where this page's raw replies are made: the arena, else a reply file
  // from kReplyFileThreshold on, else the heap.
  [[nodiscard]] ByteAllocator allocator() const;

 private:
  std::size_t arena_size_;
  std::uint64_t page_token_ = 0;
  bool has_page_ = false;
  bool arena_failed_ = false;
  std::shared_ptr<ReplyArena> arena_;
};

}  // namespace talmire::shell::gtk
