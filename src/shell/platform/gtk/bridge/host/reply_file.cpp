#include "shell/platform/gtk/bridge/host/reply_file.hpp"

#include <sys/mman.h>

#include <memory>
#include <new>
#include <utility>

#include "shell/core/trace.hpp"
#include "shell/platform/gtk/bridge/wire/memory_file.hpp"

namespace talmire::shell::gtk {
namespace {

class ReplyFile final : public OwnedBytes::Storage {
 public:
  ReplyFile(wire::UniqueFd fd, wire::Mapping mapping, std::shared_ptr<FileBudget> budget)
      : fd_(std::move(fd)),
        mapping_(std::move(mapping)),
        budget_(std::move(budget)),
        size_(mapping_.bytes().size()) {}
  ReplyFile(const ReplyFile&) = delete;
  ReplyFile& operator=(const ReplyFile&) = delete;
  ReplyFile(ReplyFile&&) = delete;
  ReplyFile& operator=(ReplyFile&&) = delete;
  // A file that never left was never shared: its bytes count no more.
  ~ReplyFile() override {
    if (budget_ && fd_.valid()) budget_->give_back(size_);
  }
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
    // From here on the file may be shared: it counts for good.
    return std::move(fd_);
  }

 private:
  wire::UniqueFd fd_;  // empty once sealed for leaving
  wire::Mapping mapping_;
  std::shared_ptr<FileBudget> budget_;
  std::size_t size_;
};

}  // namespace

OwnedBytes make_reply_file(std::size_t size, std::shared_ptr<FileBudget> budget) {
  const trace::Span span("ui", "reply_file");
  auto fd = wire::create_memory_file("talmire-reply", size);
  if (!fd) return {};
  // The producer writes every byte: populate the pages in one go.
  auto mapping = wire::Mapping::map(fd->get(), size, PROT_READ | PROT_WRITE, MAP_POPULATE);
  if (!mapping) return {};
  try {
    return OwnedBytes(
        std::make_unique<ReplyFile>(std::move(*fd), std::move(*mapping), std::move(budget)));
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
