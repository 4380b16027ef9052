#include "shell/platform/gtk/bridge/host/reply_batch.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "shell/core/json_text.hpp"
#include "shell/platform/gtk/bridge/host/reply_file.hpp"
#include "shell/platform/gtk/bridge/wire/replies_message.hpp"
#include "shell/platform/gtk/bridge/wire/variant_bytes.hpp"

namespace talmire::shell::gtk {
namespace {

using wire::byte_array;

// The bytes stay where the producer put them; the variant owns them.
GVariant* owned_bytes(OwnedBytes bytes) {
  auto holder = std::make_unique<OwnedBytes>(std::move(bytes));
  const auto view = holder->view();
  return g_variant_new_from_data(
      G_VARIANT_TYPE_BYTESTRING, view.data(), view.size(), TRUE,
      [](gpointer data) { std::unique_ptr<OwnedBytes>(static_cast<OwnedBytes*>(data)); },
      holder.release());
}

// Text that lives as long as the process: the variant refers to it.
GVariant* constant_bytes(std::string_view text) {
  return g_variant_new_from_data(G_VARIANT_TYPE_BYTESTRING, text.empty() ? "" : text.data(),
                                 text.size(), TRUE, nullptr, nullptr);
}

// One entry: its kind, its bytes ("ay") and its numbers.
struct Entry {
  wire::ReplyKind kind;
  GVariant* bytes;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
};
Entry entry(wire::ReplyKind kind, GVariant* bytes, std::uint64_t a = 0, std::uint64_t b = 0) {
  return {kind, bytes, a, b};
}

class Builder {
 public:
  Builder(ReplyArena* arena, std::uint64_t page_arena_id)
      : arena_(arena), page_arena_id_(page_arena_id) {}

  Entry add(std::optional<Reply> reply, NoRoom no_room) {
    if (!reply) return entry(wire::ReplyKind::none, byte_array(""));
    // Whatever the command answered, its bytes found no room.
    if (no_room == NoRoom::again) return entry(wire::ReplyKind::again, byte_array(""));
    if (no_room == NoRoom::undeliverable) return undeliverable();
    if (auto* json = std::get_if<JsonReply>(&*reply)) {
      return entry(wire::ReplyKind::json, json->constant.data() != nullptr
                                              ? constant_bytes(json->constant)
                                              : byte_array(json->text));
    }
    if (auto* error = std::get_if<ErrorReply>(&*reply)) {
      return entry(wire::ReplyKind::error, byte_array(json_string(error->message)));
    }
    return add_raw(std::move(std::get<RawReply>(*reply).bytes));
  }

  // Room for the arena slots of `count` replies, so that none is lost to
  // a failed allocation once handed out.
  void reserve(std::size_t count) { handed_.reserve(count); }
  [[nodiscard]] int arena_fd_index() const noexcept { return arena_fd_index_; }
  // The message could not be made: the slots handed out for it come back.
  void take_back() noexcept {
    for (const auto offset : handed_) arena_->release(offset);
    handed_.clear();
  }
  GObjectPtr<GUnixFDList> take_fds() { return std::move(fds_); }

 private:
  Entry add_raw(OwnedBytes bytes) {
    if (arena_ != nullptr) {
      if (const auto slot = arena_->hand_over(bytes)) {
        if (page_arena_id_ != arena_->id() && arena_fd_index_ < 0) {
          arena_fd_index_ = append_fd(arena_->reader_fd());
        }
        if (page_arena_id_ == arena_->id() || arena_fd_index_ >= 0) {
          handed_.push_back(slot->offset);
          return entry(wire::ReplyKind::raw_arena, byte_array(""), slot->offset, slot->length);
        }
        // The page cannot reach the arena: the slot comes back with no call.
        arena_->release(slot->offset);
        return undeliverable();
      }
    }
    if (is_reply_file(bytes)) {
      // At most one a call, so a message never carries more than it may;
      // one more goes back to the budget and waits for room.
      if (files_ >= wire::kMaxFilesPerMessage) return entry(wire::ReplyKind::again, byte_array(""));
      const std::size_t size = bytes.size();
      if (auto fd = seal_reply_file(bytes)) {
        ++files_;
        const int index = append_fd(fd->get());
        if (index >= 0) return entry(wire::ReplyKind::raw_file, byte_array(""), index, size);
        return undeliverable();
      }
      if (bytes.size() != size) return undeliverable();
      // Sealing failed (a fault of this process, not the page's): inline.
      return entry(wire::ReplyKind::raw, owned_bytes(std::move(bytes)));
    }
    // The allocator made these on the heap: small, or under the file
    // threshold for a page without an arena.
    if (bytes.size() < kReplyFileThreshold) {
      return entry(wire::ReplyKind::raw, owned_bytes(std::move(bytes)));
    }
    return undeliverable();  // made elsewhere: they never go inline
  }

  static Entry undeliverable() {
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
  std::vector<std::size_t> handed_;  // arena slots in this message
  GObjectPtr<GUnixFDList> fds_;
};

}  // namespace

ReplyParts build_replies(std::vector<std::optional<Reply>> replies, std::span<const NoRoom> no_room,
                         ReplyArena* arena, std::uint64_t page_arena_id) {
  Builder builder(arena, page_arena_id);
  try {
    wire::RepliesEncoder encoder;
    builder.reserve(replies.size());
    for (std::size_t i = 0; i < replies.size(); ++i) {
      const Entry made =
          builder.add(std::move(replies[i]), i < no_room.size() ? no_room[i] : NoRoom::none);
      encoder.add(made.kind, made.bytes, made.a, made.b);
    }
    const guint64 arena_id = arena != nullptr ? arena->id() : 0;
    auto params = encoder.finish(arena_id, builder.arena_fd_index());
    return ReplyParts{std::move(params), builder.take_fds()};
  } catch (...) {
    builder.take_back();
    throw;
  }
}

}  // namespace talmire::shell::gtk
