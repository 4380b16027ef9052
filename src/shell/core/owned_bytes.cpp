#include "shell/core/owned_bytes.hpp"

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

namespace talmire::shell {
namespace {

// Left uninitialised: every producer overwrites the whole buffer or drops it.
class HeapStorage final : public OwnedBytes::Storage {
 public:
  explicit HeapStorage(std::size_t size)
      : data_(std::make_unique_for_overwrite<std::byte[]>(size)), size_(size) {}
  std::span<std::byte> bytes() noexcept override { return {data_.get(), size_}; }

 private:
  std::unique_ptr<std::byte[]> data_;
  std::size_t size_;
};
std::unique_ptr<OwnedBytes::Storage> heap_allocate(std::size_t size) {
  return OwnedBytes::heap_storage(size);
}

// Set once at start-up, read on every allocation: readers take a shared
// reference to the installed allocator instead of copying it under a lock.
std::atomic<std::shared_ptr<const OwnedBytes::Allocator>>& current_allocator() {
  static std::atomic<std::shared_ptr<const OwnedBytes::Allocator>> allocator{
      std::make_shared<const OwnedBytes::Allocator>(heap_allocate)};
  return allocator;
}

}  // namespace

std::unique_ptr<OwnedBytes::Storage> OwnedBytes::heap_storage(std::size_t size) {
  try {
    return std::make_unique<HeapStorage>(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

OwnedBytes OwnedBytes::allocate(std::size_t size) {
  const auto allocator = current_allocator().load(std::memory_order_acquire);
  return OwnedBytes((*allocator)(size));
}

OwnedBytes OwnedBytes::copy_of(std::span<const std::byte> data) {
  OwnedBytes bytes(heap_allocate(data.size()));
  if (bytes.valid()) std::ranges::copy(data, bytes.writable().begin());
  return bytes;
}

void OwnedBytes::set_allocator(Allocator allocator) {
  current_allocator().store(std::make_shared<const Allocator>(allocator ? std::move(allocator)
                                                                        : Allocator(heap_allocate)),
                            std::memory_order_release);
}

}  // namespace talmire::shell
