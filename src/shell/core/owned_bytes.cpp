#include "shell/core/owned_bytes.hpp"

#include <algorithm>
#include <mutex>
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

std::mutex& allocator_mutex() {
  static std::mutex mutex;
  return mutex;
}

OwnedBytes::Allocator& current_allocator() {
  static OwnedBytes::Allocator allocator = heap_allocate;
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
  OwnedBytes::Allocator allocator;
  {
    const std::scoped_lock lock(allocator_mutex());
    allocator = current_allocator();
  }
  return OwnedBytes(allocator(size));
}

OwnedBytes OwnedBytes::copy_of(std::span<const std::byte> data) {
  OwnedBytes bytes(heap_allocate(data.size()));
  if (bytes.valid()) std::ranges::copy(data, bytes.writable().begin());
  return bytes;
}

void OwnedBytes::set_allocator(Allocator allocator) {
  const std::scoped_lock lock(allocator_mutex());
  current_allocator() = allocator ? std::move(allocator) : Allocator(heap_allocate);
}

}  // namespace talmire::shell
