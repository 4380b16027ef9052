#pragma once
// A move-only byte buffer whose storage the platform may choose (heap, or
// shared memory for large replies). Raw replies carry one of these from the
// producer to the transport without a copy.

#include <cstddef>
#include <functional>
#include <memory>
#include <span>

namespace talmire::shell {

class OwnedBytes {
 public:
  // Backing storage. `shared_fd` is a descriptor of a memory file holding the
  // bytes, or -1 when the bytes live in ordinary memory. `finish` is called
  // once the producer has written everything (e.g. to seal a memory file).
  class Storage {
   public:
    virtual ~Storage() = default;
    [[nodiscard]] virtual std::span<std::byte> bytes() noexcept = 0;
    [[nodiscard]] virtual int shared_fd() const noexcept { return -1; }
    virtual void finish() noexcept {}
  };

  // Makes storage for exactly `size` bytes; returns nullptr when out of memory.
  using Allocator = std::function<std::unique_ptr<Storage>(std::size_t size)>;

  OwnedBytes() = default;
  explicit OwnedBytes(std::unique_ptr<Storage> storage) noexcept : storage_(std::move(storage)) {}
  OwnedBytes(OwnedBytes&&) noexcept = default;
  OwnedBytes& operator=(OwnedBytes&&) noexcept = default;
  OwnedBytes(const OwnedBytes&) = delete;
  OwnedBytes& operator=(const OwnedBytes&) = delete;
  ~OwnedBytes() = default;

  // Storage for exactly `size` bytes from the process-wide allocator (heap
  // unless the platform installed another). Empty on allocation failure.
  [[nodiscard]] static OwnedBytes allocate(std::size_t size);
  // Heap storage holding a copy of `data` (for small payloads and tests).
  [[nodiscard]] static OwnedBytes copy_of(std::span<const std::byte> data);

  // Plain heap storage for exactly `size` bytes; nullptr when out of memory.
  // Allocators that only take some sizes fall back to it.
  [[nodiscard]] static std::unique_ptr<Storage> heap_storage(std::size_t size);

  // Installs the process-wide allocator; call before the first allocation.
  static void set_allocator(Allocator allocator);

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
  void finish() noexcept {
    if (storage_) storage_->finish();
  }

 private:
  std::unique_ptr<Storage> storage_;
};

}  // namespace talmire::shell
