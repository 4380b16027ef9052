#include "shell/platform/gtk/bridge/reply_channel.hpp"

#include <utility>

#include "shell/platform/gtk/bridge/reply_file.hpp"

namespace talmire::shell::gtk {

void ReplyChannel::on_calls(std::uint64_t page_token, std::uint64_t arena_id,
                            std::span<const std::uint64_t> releases) {
  if (!has_page_ || page_token != page_token_) {
    reset();
    has_page_ = true;
    page_token_ = page_token;
  }
  if (!arena_ && !arena_failed_) {
    auto made = ReplyArena::create(arena_size_);
    // Without an arena every reply takes the fallback path; not retried for
    // this page.
    if (made) arena_ = std::move(*made);
    arena_failed_ = !made;
  }
  if (arena_ && arena_id == arena_->id()) {
    for (const auto offset : releases) arena_->release(offset);
  }
}

void ReplyChannel::reset() noexcept {
  arena_.reset();
  arena_failed_ = false;
  has_page_ = false;
}

ByteAllocator ReplyChannel::allocator() const {
  return [arena = arena_](std::size_t size) {
    if (size >= kInlineReplyLimit) {
      if (arena) {
        if (auto slot = arena->allocate(size); slot.valid()) return slot;
      }
      if (size >= kReplyFileThreshold) {
        if (auto file = make_reply_file(size); file.valid()) return file;
      }
    }
    return OwnedBytes::heap(size);
  };
}

}  // namespace talmire::shell::gtk
