#include "shared_bytes_view.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace talmire::shell::gtk::extension {

std::optional<SharedBytesView> SharedBytesView::map(GUnixFDList* fds, std::uint64_t size) {
  if (fds == nullptr || g_unix_fd_list_get_length(fds) != 1) return std::nullopt;
  // g_unix_fd_list_get hands out a duplicate that is ours to close.
  const int fd = g_unix_fd_list_get(fds, 0, nullptr);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  const bool sized = fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) == size;
  void* data = nullptr;
  // Populated up front: one pass in the kernel instead of a fault per page
  // during the copy.
  if (sized && size > 0) data = mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
  close(fd);
  if (!sized || data == MAP_FAILED) return std::nullopt;
  return SharedBytesView(static_cast<const std::byte*>(data), size);
}

SharedBytesView::SharedBytesView(SharedBytesView&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SharedBytesView::~SharedBytesView() {
  // munmap takes the address as void*; the mapping itself stays read-only.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast)
  if (data_ != nullptr && size_ > 0) munmap(const_cast<std::byte*>(data_), size_);
}

}  // namespace talmire::shell::gtk::extension
