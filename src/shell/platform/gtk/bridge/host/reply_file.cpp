#include "shell/platform/gtk/bridge/host/reply_file.hpp"

#include <sys/mman.h>

#include <new>
#include <utility>

#include "shell/core/trace.hpp"
#include "shell/platform/gtk/bridge/wire/memory_file.hpp"

namespace talmire::shell::gtk {
namespace {

class ReplyFile final : public OwnedBytes::Storage {
 public:
  ReplyFile(wire::UniqueFd fd, wire::Mapping mapping)
      : fd_(std::move(fd)), mapping_(std::move(mapping)) {}
  std::span<std::byte> bytes() noexcept override { return mapping_.bytes(); }

  std::expected<wire::UniqueFd, Error> seal() {
    // A file takes F_SEAL_WRITE only while no shared mapping of a writable
    // descriptor is alive, a read-only one included: drop the writer's first.
    const std::size_t size = mapping_.bytes().size();
    mapping_.reset();
    if (auto sealed = wire::add_seals(fd_.get(), wire::kReplyFileSeals); !sealed) {
      // Readable again, so the bytes can go inline.
      if (auto back = wire::Mapping::map(fd_.get(), size, PROT_READ)) mapping_ = std::move(*back);
      return std::unexpected(sealed.error());
    }
    return std::move(fd_);
  }

 private:
  wire::UniqueFd fd_;
  wire::Mapping mapping_;
};

}  // namespace

OwnedBytes make_reply_file(std::size_t size) {
  const trace::Span span("ui", "reply_file");
  auto fd = wire::create_memory_file("talmire-reply", size);
  if (!fd) return {};
  // The producer writes every byte: populate the pages in one go.
  auto mapping = wire::Mapping::map(fd->get(), size, PROT_READ | PROT_WRITE, MAP_POPULATE);
  if (!mapping) return {};
  try {
    return OwnedBytes(std::make_unique<ReplyFile>(std::move(*fd), std::move(*mapping)));
  } catch (const std::bad_alloc&) {
    return {};
  }
}

bool is_reply_file(const OwnedBytes& bytes) noexcept {
  return dynamic_cast<ReplyFile*>(bytes.storage()) != nullptr;
}

std::expected<wire::UniqueFd, Error> seal_reply_file(OwnedBytes& bytes) {
  auto* file = dynamic_cast<ReplyFile*>(bytes.storage());
  if (file == nullptr) return std::unexpected(Error{"not a reply file"});
  return file->seal();
}

}  // namespace talmire::shell::gtk
