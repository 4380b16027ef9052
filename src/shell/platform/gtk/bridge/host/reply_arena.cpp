#include "shell/platform/gtk/bridge/host/reply_arena.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

namespace talmire::shell::gtk {

// The storage of one slot. It keeps its arena alive, and gives the slot
// back when dropped before it was handed to the web process.
class ReplyArena::Slot final : public OwnedBytes::Storage {
 public:
  Slot(std::shared_ptr<ReplyArena> arena, std::size_t offset, std::size_t size)
      : arena_(std::move(arena)), offset_(offset), size_(size) {}
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  Slot(Slot&&) = delete;
  Slot& operator=(Slot&&) = delete;
  ~Slot() override {
    if (!handed_over_) arena_->cancel(offset_);
  }
  std::span<std::byte> bytes() noexcept override {
    return arena_->mapping_.bytes().subspan(offset_, size_);
  }
  [[nodiscard]] const ReplyArena* arena() const noexcept { return arena_.get(); }
  [[nodiscard]] std::size_t offset() const noexcept { return offset_; }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  void mark_handed_over() noexcept { handed_over_ = true; }

 private:
  std::shared_ptr<ReplyArena> arena_;
  std::size_t offset_;
  std::size_t size_;
  bool handed_over_ = false;
};

std::expected<std::shared_ptr<ReplyArena>, Error> ReplyArena::create(std::size_t capacity) {
  auto fd = wire::create_memory_file("talmire-reply-arena", capacity);
  if (!fd) return std::unexpected(fd.error());
  // Not populated: a page costs memory once a reply is first made in it.
  // Slots are handed out lowest first, so a page's reads keep to the low
  // part, and most of the arena is never touched.
  auto mapping = wire::Mapping::map(fd->get(), capacity, PROT_READ | PROT_WRITE, 0);
  if (!mapping) return std::unexpected(mapping.error());
  // Sealed with the writable mapping alive: it stays the only way to write.
  if (auto sealed = wire::add_seals(fd->get(), wire::kArenaSeals); !sealed) {
    return std::unexpected(sealed.error());
  }
  auto reader = wire::reopen_read_only(fd->get());
  if (!reader) return std::unexpected(reader.error());
  // The mapping keeps the file; the read-only descriptor is all we pass on.
  try {
    return std::make_shared<ReplyArena>(Key{}, std::move(*mapping), std::move(*reader));
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error{"out of memory for a reply arena"});
  }
}

ReplyArena::ReplyArena(Key /*key*/, wire::Mapping mapping, wire::UniqueFd reader)
    : id_([] {
        static std::atomic<std::uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
      }()),
      mapping_(std::move(mapping)),
      reader_(std::move(reader)),
      slots_(mapping_.bytes().size()) {}

OwnedBytes ReplyArena::allocate(std::size_t size) {
  std::optional<std::size_t> offset;
  try {
    const std::scoped_lock lock(mutex_);
    offset = slots_.reserve(size);
  } catch (const std::bad_alloc&) {
    return {};  // nothing was taken
  }
  if (!offset) return {};
  try {
    return OwnedBytes(std::make_unique<Slot>(shared_from_this(), *offset, size));
  } catch (const std::bad_alloc&) {
    cancel(*offset);
    return {};
  }
}

std::optional<ArenaSlot> ReplyArena::hand_over(const OwnedBytes& bytes) {
  auto* slot = dynamic_cast<Slot*>(bytes.storage());
  if (slot == nullptr || slot->arena() != this) return std::nullopt;
  {
    const std::scoped_lock lock(mutex_);
    if (!slots_.hand_over(slot->offset())) return std::nullopt;
  }
  slot->mark_handed_over();
  return ArenaSlot{slot->offset(), slot->size()};
}

bool ReplyArena::release(std::size_t offset) {
  const std::scoped_lock lock(mutex_);
  return slots_.release(offset);
}

void ReplyArena::cancel(std::size_t offset) {
  const std::scoped_lock lock(mutex_);
  slots_.cancel(offset);
}

void ReplyArena::warm(std::size_t bytes) noexcept {
  const auto all = mapping_.bytes();
  const std::size_t length = std::min(bytes, all.size());
  // Allocates the pages without writing to them, so it may run while
  // replies are being made; refused by kernels before 5.14 (then the first
  // replies take the faults themselves).
#ifdef MADV_POPULATE_WRITE
  static_cast<void>(madvise(all.data(), length, MADV_POPULATE_WRITE));
#else
  static_cast<void>(length);
#endif
}

std::size_t ReplyArena::free_bytes() const {
  const std::scoped_lock lock(mutex_);
  return slots_.free_bytes();
}

std::size_t ReplyArena::held_slots() const {
  const std::scoped_lock lock(mutex_);
  return slots_.held_slots();
}

}  // namespace talmire::shell::gtk
