#include "shell/platform/gtk/bridge/reply_channel.hpp"

#include <utility>

#include "shell/platform/gtk/bridge/reply_file.hpp"

namespace talmire::shell::gtk {

ReplyArena* ArenaSource::get() {
  if (!arena_ && !failed_) {
    auto made = ReplyArena::create(size_);
    failed_ = !made;
    if (made) arena_ = std::move(*made);
  }
  return arena_.get();
}

void ReplyChannel::on_calls(std::uint64_t page_token, std::uint64_t arena_id,
                            std::span<const std::uint64_t> releases) {
  if (page_token != page_token_) {
    reset();
    page_token_ = page_token;
  }
  const auto& arena = source_->made();
  if (arena && arena_id == arena->id()) {
    for (const auto offset : releases) arena->release(offset);
  }
}

void ReplyChannel::reset() { source_ = std::make_shared<ArenaSource>(arena_size_); }

ByteAllocator ReplyChannel::allocator() const {
  return [source = source_](std::size_t size) {
    if (size >= kInlineReplyLimit) {
      if (auto* arena = source->get()) {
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
