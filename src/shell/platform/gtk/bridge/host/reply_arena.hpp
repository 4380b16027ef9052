#pragma once
// One long-lived memory file per web page's process that raw replies are
// made in. The UI process maps it writable once; the web process gets a
// descriptor that can only be mapped read-only, maps it once and keeps it.
// A reply names a slot (offset, length); the web process copies the bytes
// out and gives the slot back with a later call.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>

#include "shell/core/error.hpp"
#include "shell/core/owned_bytes.hpp"
#include "shell/platform/gtk/bridge/host/slot_map.hpp"
#include "shell/platform/gtk/bridge/wire/memory_file.hpp"

namespace talmire::shell::gtk {

// The arena's size. The largest pack file is 2.3 MB and a page keeps a
// few dozen reads in flight (8 to 64); since slots come back with the next
// call, about twice the calls in flight are held at once. 64 MiB holds 27
// of the largest file and hundreds of the typical one (160 KB); beyond it a
// reply takes the fallback path, so the size bounds memory, not function.
inline constexpr std::size_t kReplyArenaSize = std::size_t{64} * 1024 * 1024;
// The part of the arena a page's whole-pack read with a few dozen calls in
// flight keeps to, allocated ahead of the first reply.
inline constexpr std::size_t kReplyArenaWarmSize = std::size_t{16} * 1024 * 1024;

struct ArenaSlot {
  std::size_t offset;
  std::size_t length;
};

class ReplyArena : public std::enable_shared_from_this<ReplyArena> {
 public:
  // A new arena of `capacity` bytes, sealed (kArenaSeals), with its
  // read-only descriptor. Its pages are allocated as they are first written.
  static std::expected<std::shared_ptr<ReplyArena>, Error> create(std::size_t capacity);

  ReplyArena(const ReplyArena&) = delete;
  ReplyArena& operator=(const ReplyArena&) = delete;
  ReplyArena(ReplyArena&&) = delete;
  ReplyArena& operator=(ReplyArena&&) = delete;
  ~ReplyArena() = default;

  // Distinct for every arena of this process.
  [[nodiscard]] std::uint64_t id() const noexcept { return id_; }
  [[nodiscard]] std::size_t capacity() const noexcept { return mapping_.bytes().size(); }
  // The descriptor to give the web process: opened read-only.
  [[nodiscard]] int reader_fd() const noexcept { return reader_.get(); }

  // A buffer of exactly `size` bytes in a free slot; empty when there is no
  // room. Dropped unsent, its slot is free again.
  [[nodiscard]] OwnedBytes allocate(std::size_t size);
  // If `bytes` live in this arena: their slot, now held by the web process
  // until it releases it.
  [[nodiscard]] std::optional<ArenaSlot> hand_over(const OwnedBytes& bytes);
  // The web process gives back the slot at `offset`; ignored (false) when
  // it holds none there.
  bool release(std::size_t offset);

  // Allocates the first `bytes` of the arena's pages now, so that the
  // replies made there take no page faults; their contents stay as they
  // are. Best effort, from any thread.
  void warm(std::size_t bytes) noexcept;

  [[nodiscard]] std::size_t free_bytes() const;
  [[nodiscard]] std::size_t held_slots() const;

  class Slot;
  struct Key {
    explicit Key() = default;
  };
  ReplyArena(Key key, wire::Mapping mapping, wire::UniqueFd reader);

 private:
  void cancel(std::size_t offset);

  std::uint64_t id_;
  wire::Mapping mapping_;
  wire::UniqueFd reader_;
  mutable std::mutex mutex_;
  SlotMap slots_;
};

}  // namespace talmire::shell::gtk
