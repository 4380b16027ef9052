#include "shell/platform/gtk/bridge/web_extension/shared_view.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "shell/platform/gtk/bridge/wire/unique_fd.hpp"

namespace talmire::shell::gtk::extension {
namespace {

// A duplicate of the descriptor at `index`, ours to close.
wire::UniqueFd take_fd(GUnixFDList* fds, std::int32_t index) {
  if (fds == nullptr || index < 0 || index >= g_unix_fd_list_get_length(fds)) return {};
  return wire::UniqueFd(g_unix_fd_list_get(fds, index, nullptr));
}

std::optional<std::uint64_t> file_size(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

std::optional<SharedView> SharedView::map_reply_file(GUnixFDList* fds, std::int32_t index,
                                                     std::uint64_t size) {
  const wire::UniqueFd fd = take_fd(fds, index);
  if (!fd.valid() || !wire::has_seals(fd.get(), wire::kReplyFileSeals) ||
      file_size(fd.get()) != size) {
    return std::nullopt;
  }
  // Populated up front: one pass in the kernel instead of a fault per page
  // during the copy.
  auto mapping = wire::Mapping::map(fd.get(), size, PROT_READ, MAP_POPULATE);
  if (!mapping) return std::nullopt;
  return SharedView(std::move(*mapping));
}

std::optional<SharedView> SharedView::map_arena(GUnixFDList* fds, std::int32_t index) {
  const wire::UniqueFd fd = take_fd(fds, index);
  if (!fd.valid() || (fcntl(fd.get(), F_GETFL) & O_ACCMODE) != O_RDONLY ||
      !wire::has_seals(fd.get(), wire::kArenaSeals)) {
    return std::nullopt;
  }
  const auto size = file_size(fd.get());
  if (!size || *size == 0) return std::nullopt;
  // Not populated: that would allocate the pages the host never wrote.
  // Reading a slot maps its pages then, a run of them per fault.
  auto mapping = wire::Mapping::map(fd.get(), *size, PROT_READ, 0);
  if (!mapping) return std::nullopt;
  return SharedView(std::move(*mapping));
}

std::optional<std::span<const std::byte>> SharedView::slice(std::uint64_t offset,
                                                            std::uint64_t length) const noexcept {
  const auto all = bytes();
  if (offset > all.size() || length > all.size() - offset) return std::nullopt;
  return all.subspan(offset, length);
}

}  // namespace talmire::shell::gtk::extension
