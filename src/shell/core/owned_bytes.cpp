#include "shell/core/owned_bytes.hpp"

#include <algorithm>
#include <new>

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

}  // namespace

OwnedBytes OwnedBytes::heap(std::size_t size) {
  try {
    return OwnedBytes(std::make_unique<HeapStorage>(size));
  } catch (const std::bad_alloc&) {
    return {};
  }
}

OwnedBytes OwnedBytes::copy_of(std::span<const std::byte> data) {
  OwnedBytes bytes = heap(data.size());
  if (bytes.valid()) std::ranges::copy(data, bytes.writable().begin());
  return bytes;
}

}  // namespace talmire::shell
