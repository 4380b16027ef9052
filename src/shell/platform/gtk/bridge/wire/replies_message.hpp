#pragma once
// The replies message (wire_format.hpp): its one encoder, used by the host,
// and its one decoder, used by the extension.

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "shell/platform/gtk/bridge/wire/wire_format.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk::wire {

// One answer, its bytes borrowed.
struct ReplyEntry {
  ReplyKind kind = ReplyKind::none;
  std::span<const std::byte> bytes;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
};

// Builds one replies message, entry by entry.
class RepliesEncoder {
 public:
  RepliesEncoder();
  RepliesEncoder(const RepliesEncoder&) = delete;
  RepliesEncoder& operator=(const RepliesEncoder&) = delete;
  ~RepliesEncoder();

  // `bytes` is a floating or owned "ay" value whose reference is taken, so
  // that large inline bytes need no copy (variant_bytes.hpp makes them).
  void add(ReplyKind kind, GVariant* bytes, std::uint64_t a = 0, std::uint64_t b = 0);
  // The message (a new reference, not floating); the encoder is then empty.
  GVariantPtr finish(std::uint64_t arena_id, std::int32_t arena_fd_index);

 private:
  GVariantBuilder entries_;
  bool open_ = true;
};

// A replies message that has its shape, borrowed from `params`.
struct DecodedReplies {
  std::uint64_t arena_id = 0;
  std::int32_t arena_fd_index = -1;
  GVariantPtr entries;

  [[nodiscard]] std::size_t size() const noexcept;
  [[nodiscard]] ReplyEntry at(std::size_t index) const;
};

// Nothing when `name` is not the replies message or `params` not its shape.
std::optional<DecodedReplies> decode_replies(const char* name, GVariant* params);

}  // namespace talmire::shell::gtk::wire
