#pragma once
// A move-only byte buffer whose storage its maker chooses (the heap, or
// memory that a platform transport shares with the page's process). Raw
// replies carry one of these from the producer to the transport without a
// copy.

#include <cstddef>
#include <functional>
#include <memory>
#include <span>

namespace talmire::shell {

class OwnedBytes {
 public:
  // Backing storage of exactly the buffer's size. Platforms subclass it to
  // recognise their own buffers when a reply leaves.
  class Storage {
   public:
    Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    Storage(Storage&&) = delete;
    Storage& operator=(Storage&&) = delete;
    virtual ~Storage() = default;
    [[nodiscard]] virtual std::span<std::byte> bytes() noexcept = 0;
  };

  OwnedBytes() = default;
  explicit OwnedBytes(std::unique_ptr<Storage> storage) noexcept : storage_(std::move(storage)) {}
  OwnedBytes(OwnedBytes&&) noexcept = default;
  OwnedBytes& operator=(OwnedBytes&&) noexcept = default;
  OwnedBytes(const OwnedBytes&) = delete;
  OwnedBytes& operator=(const OwnedBytes&) = delete;
  ~OwnedBytes() = default;

  // Heap storage for exactly `size` bytes, left uninitialised. Empty when out
  // of memory.
  [[nodiscard]] static OwnedBytes heap(std::size_t size);
  // Heap storage holding a copy of `data` (for small payloads and tests).
  [[nodiscard]] static OwnedBytes copy_of(std::span<const std::byte> data);

  [[nodiscard]] bool valid() const noexcept { return storage_ != nullptr; }
  [[nodiscard]] std::size_t size() const noexcept {
    return storage_ ? storage_->bytes().size() : 0;
  }
  [[nodiscard]] std::span<std::byte> writable() noexcept {
    return storage_ ? storage_->bytes() : std::span<std::byte>{};
  }
  [[nodiscard]] std::span<const std::byte> view() const noexcept {
    return storage_ ? std::span<const std::byte>(storage_->bytes()) : std::span<const std::byte>{};
  }
  [[nodiscard]] Storage* storage() const noexcept { return storage_.get(); }

 private:
  std::unique_ptr<Storage> storage_;
};

// Makes a buffer of exactly `size` bytes for a producer to fill; an empty
// OwnedBytes when it cannot: out of memory, or the transport has no room
// for bytes of that size now (it then answers the call itself, whatever
// the handler answers). A producer given none makes nothing. The transport
// of a call hands one to the handler through the call's Responder, so the
// bytes are made where the reply will travel.
using ByteAllocator = std::function<OwnedBytes(std::size_t size)>;

}  // namespace talmire::shell
