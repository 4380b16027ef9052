#include "shell/platform/gtk/bridge/host/reply_channel.hpp"

#include <utility>

#include "shell/core/in_place.hpp"
#include "shell/core/trace.hpp"
#include "shell/platform/gtk/bridge/host/reply_file.hpp"

namespace talmire::shell::gtk {

bool FileBudget::take(std::size_t bytes) noexcept {
  std::size_t now = taken_.load();
  do {
    if (bytes > limit_ - now) return false;
  } while (!taken_.compare_exchange_weak(now, now + bytes));
  return true;
}

void FileBudget::give_back(std::size_t bytes) noexcept {
  std::size_t now = taken_.load();
  while (!taken_.compare_exchange_weak(now, bytes >= now ? 0 : now - bytes)) {
  }
}

ReplyArena* ArenaSource::get() {
  if (closed_.load()) return nullptr;
  {
    const std::scoped_lock lock(mutex_);
    if (tried_) return arena_.get();
  }
  const std::scoped_lock making(making_);
  {
    const std::scoped_lock lock(mutex_);
    if (tried_) return arena_.get();  // made while this waited
  }
  const trace::Span span("ui", "arena_create");
  auto made = ReplyArena::create(size_);
  const std::scoped_lock lock(mutex_);
  tried_ = true;  // not tried again
  if (made) arena_ = std::move(*made);
  return arena_.get();
}

std::shared_ptr<ReplyArena> ArenaSource::made() const {
  const std::scoped_lock lock(mutex_);
  return arena_;
}

bool ArenaSource::unmade() const {
  const std::scoped_lock lock(mutex_);
  return !tried_ && !closed_.load();
}

bool ReplyChannel::on_calls(const wire::CallsHeader& header) {
  TALMIRE_REQUIRE_MAIN_THREAD();
  if (!header.releases.empty()) {
    const auto live = source_->made();
    const ReplyArena* held = nullptr;
    if (live && live->id() == header.arena_id) {
      held = live.get();
    } else if (retiring_ && retiring_->id() == header.arena_id) {
      held = retiring_.get();
    }
    if (held != nullptr && header.releases.size() > held->held_slots()) return false;
  }
  const auto live = source_->made();
  if (header.unmappable_arena_id != 0) {
    if (live && live->id() == header.unmappable_arena_id) {
      // The page never held a slot of it: it goes whole, and this page gets
      // no arena until the next renewal.
      source_->close();
      source_ = std::make_shared<ArenaSource>(arena_size_);
      source_->close();
    } else if (retiring_ && retiring_->id() == header.unmappable_arena_id) {
      retiring_.reset();
    }
  }
  ReplyArena* target = nullptr;
  const auto now_live = source_->made();
  if (now_live && now_live->id() == header.arena_id) {
    target = now_live.get();
  } else if (retiring_ && retiring_->id() == header.arena_id) {
    target = retiring_.get();
  }
  if (target != nullptr) {
    for (const auto offset : header.releases) target->release(offset);
    // What the page still holds of the arena it gave slots back from (also
    // said as answers hand slots over).
    if (trace::enabled()) {
      trace::line("ui", "slots_held", trace::now_ms(), static_cast<double>(target->held_slots()));
    }
  }
  drop_retiring_once_empty();
  return true;
}

void ReplyChannel::next_page() {
  TALMIRE_REQUIRE_MAIN_THREAD();
  page_->end();
  page_ = std::make_shared<PageLifetime>();
}

void ReplyChannel::renew() {
  TALMIRE_REQUIRE_MAIN_THREAD();
  next_page();
  in_flight_ = std::make_shared<CallsInFlight>();
  source_->close();
  if (auto live = source_->made()) retiring_ = std::move(live);
  source_ = std::make_shared<ArenaSource>(arena_size_);
  drop_retiring_once_empty();
}

void ReplyChannel::reset() {
  TALMIRE_REQUIRE_MAIN_THREAD();
  next_page();
  in_flight_ = std::make_shared<CallsInFlight>();
  warmed_ = false;
  source_->close();
  source_ = std::make_shared<ArenaSource>(arena_size_);
  retiring_.reset();
  files_ = std::make_shared<FileBudget>(file_budget_);
}

void ReplyChannel::drop_retiring_once_empty() {
  if (retiring_ && retiring_->held_slots() == 0) retiring_.reset();
}

ByteAllocator ReplyChannel::allocator(NoRoomNote no_room) const {
  return [source = source_, files = files_, no_room = std::move(no_room)](std::size_t size) {
    if (size < kInlineReplyLimit) return OwnedBytes::heap(size);
    // A call run in place (on the main thread) never makes the arena nor
    // waits for its maker: it takes the arena if it is there.
    std::shared_ptr<ReplyArena> made;
    ReplyArena* arena = nullptr;
    if (InPlace::now()) {
      made = source->made();
      arena = made.get();
    } else {
      arena = source->get();
    }
    if (arena != nullptr) {
      if (auto slot = arena->allocate(size); slot.valid()) return slot;
    }
    // The budget first: a file is made only when it may leave.
    if (size >= kReplyFileThreshold && files->take(size)) {
      if (auto file = make_reply_file(size, files); file.valid()) return file;
      files->give_back(size);
    }
    // No room: nothing is made. Large bytes never go inline while the arena
    // may take them later.
    if (arena != nullptr && size <= arena->capacity()) {
      if (no_room) no_room(NoRoom::again);
      return OwnedBytes();
    }
    if (size < kReplyFileThreshold) return OwnedBytes::heap(size);
    if (no_room) no_room(NoRoom::undeliverable);
    return OwnedBytes();
  };
}

}  // namespace talmire::shell::gtk
