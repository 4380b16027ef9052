#include "shell/platform/gtk/bridge/reply_batch.hpp"

#include <memory>
#include <string>
#include <utility>

#include "shell/core/json_text.hpp"
#include "shell/platform/gtk/bridge/reply_file.hpp"
#include "shell/platform/gtk/bridge/variant_bytes.hpp"
#include "shell/platform/gtk/bridge/wire_format.hpp"

namespace talmire::shell::gtk {
namespace {

using bridge::byte_array;

// The bytes stay where the producer put them; the variant owns them.
GVariant* owned_bytes(OwnedBytes bytes) {
  auto holder = std::make_unique<OwnedBytes>(std::move(bytes));
  const auto view = holder->view();
  return g_variant_new_from_data(
      G_VARIANT_TYPE_BYTESTRING, view.data(), view.size(), TRUE,
      [](gpointer data) { std::unique_ptr<OwnedBytes>(static_cast<OwnedBytes*>(data)); },
      holder.release());
}

GVariant* entry(wire::ReplyKind kind, GVariant* bytes, std::uint64_t a = 0, std::uint64_t b = 0) {
  return g_variant_new("(y@aytt)", static_cast<guchar>(kind), bytes, static_cast<guint64>(a),
                       static_cast<guint64>(b));
}

class Builder {
 public:
  Builder(ReplyArena* arena, std::uint64_t page_arena_id)
      : arena_(arena), page_arena_id_(page_arena_id) {}

  GVariant* add(std::optional<Reply> reply) {
    if (!reply) return entry(wire::ReplyKind::none, byte_array(""));
    if (auto* json = std::get_if<JsonReply>(&*reply)) {
      return entry(wire::ReplyKind::json, byte_array(json->text));
    }
    if (auto* error = std::get_if<ErrorReply>(&*reply)) {
      return entry(wire::ReplyKind::error, byte_array(json_string(error->message)));
    }
    return add_raw(std::move(std::get<RawReply>(*reply).bytes));
  }

  [[nodiscard]] int arena_fd_index() const noexcept { return arena_fd_index_; }
  GObjectPtr<GUnixFDList> take_fds() { return std::move(fds_); }

 private:
  GVariant* add_raw(OwnedBytes bytes) {
    if (arena_ != nullptr) {
      if (const auto slot = arena_->hand_over(bytes)) {
        if (page_arena_id_ != arena_->id() && arena_fd_index_ < 0) {
          arena_fd_index_ = append_fd(arena_->reader_fd());
        }
        if (page_arena_id_ == arena_->id() || arena_fd_index_ >= 0) {
          return entry(wire::ReplyKind::raw_arena, byte_array(""), slot->offset, slot->length);
        }
        // The page cannot reach the arena: the slot comes back with no call.
        arena_->release(slot->offset);
        return undeliverable();
      }
    }
    if (is_reply_file(bytes) && files_ < wire::kMaxFilesPerMessage) {
      const std::size_t size = bytes.size();
      if (auto fd = seal_reply_file(bytes)) {
        ++files_;
        const int index = append_fd(fd->get());
        if (index >= 0) return entry(wire::ReplyKind::raw_file, byte_array(""), index, size);
        return undeliverable();
      }
      if (bytes.size() != size) return undeliverable();
    }
    return entry(wire::ReplyKind::raw, owned_bytes(std::move(bytes)));
  }

  static GVariant* undeliverable() {
    return entry(wire::ReplyKind::error, byte_array(json_string(kReplyUndeliverable)));
  }

  // The list's index of a duplicate of `fd`, or -1.
  int append_fd(int fd) {
    if (!fds_) fds_.reset(g_unix_fd_list_new());
    return g_unix_fd_list_append(fds_.get(), fd, nullptr);
  }

  ReplyArena* arena_;
  std::uint64_t page_arena_id_;
  int arena_fd_index_ = -1;
  std::size_t files_ = 0;
  GObjectPtr<GUnixFDList> fds_;
};

}  // namespace

ReplyParts build_replies(std::vector<std::optional<Reply>> replies, ReplyArena* arena,
                         std::uint64_t page_arena_id) {
  Builder builder(arena, page_arena_id);
  GVariantBuilder entries;
  g_variant_builder_init(&entries, G_VARIANT_TYPE("a(yaytt)"));
  for (auto& reply : replies) g_variant_builder_add_value(&entries, builder.add(std::move(reply)));
  const int arena_index = builder.arena_fd_index();
  const guint64 arena_id = arena != nullptr ? arena->id() : 0;
  GVariant* params = g_variant_new("(ti@a(yaytt))", arena_id, static_cast<gint32>(arena_index),
                                   g_variant_builder_end(&entries));
  return ReplyParts{GVariantPtr(g_variant_ref_sink(params)), builder.take_fds()};
}

}  // namespace talmire::shell::gtk
