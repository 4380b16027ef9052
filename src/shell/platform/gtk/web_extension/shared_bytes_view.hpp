#pragma once
// A read-only mapping of the memory file that carries a large raw reply.

#include <gio/gunixfdlist.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace talmire::shell::gtk::extension {

class SharedBytesView {
 public:
  // Maps the first descriptor of `fds`, which must hold exactly `size` bytes.
  static std::optional<SharedBytesView> map(GUnixFDList* fds, std::uint64_t size);

  SharedBytesView(SharedBytesView&& other) noexcept;
  SharedBytesView& operator=(SharedBytesView&&) = delete;
  SharedBytesView(const SharedBytesView&) = delete;
  SharedBytesView& operator=(const SharedBytesView&) = delete;
  ~SharedBytesView();

  [[nodiscard]] std::span<const std::byte> bytes() const noexcept { return {data_, size_}; }

 private:
  SharedBytesView(const std::byte* data, std::size_t size) noexcept : data_(data), size_(size) {}
  const std::byte* data_;
  std::size_t size_;
};

}  // namespace talmire::shell::gtk::extension
