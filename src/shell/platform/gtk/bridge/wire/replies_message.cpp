#include "shell/platform/gtk/bridge/wire/replies_message.hpp"

#include <string>

#include "shell/platform/gtk/bridge/wire/variant_bytes.hpp"

namespace talmire::shell::gtk::wire {
namespace {

const GVariantType* entries_type() {
  static const std::string type = std::string("a") + kReplyType;
  return G_VARIANT_TYPE(type.c_str());
}

}  // namespace

RepliesEncoder::RepliesEncoder() { g_variant_builder_init(&entries_, entries_type()); }

RepliesEncoder::~RepliesEncoder() {
  if (open_) g_variant_builder_clear(&entries_);
}

void RepliesEncoder::add(ReplyKind kind, GVariant* bytes, std::uint64_t a, std::uint64_t b) {
  GVariant* fields[] = {g_variant_new_byte(static_cast<guchar>(kind)), bytes,
                        g_variant_new_uint64(a), g_variant_new_uint64(b)};
  g_variant_builder_add_value(&entries_, g_variant_new_tuple(fields, std::size(fields)));
}

GVariantPtr RepliesEncoder::finish(std::uint64_t arena_id, std::int32_t arena_fd_index) {
  open_ = false;
  GVariant* fields[] = {g_variant_new_uint64(arena_id), g_variant_new_int32(arena_fd_index),
                        g_variant_builder_end(&entries_)};
  return GVariantPtr(g_variant_ref_sink(g_variant_new_tuple(fields, std::size(fields))));
}

std::size_t DecodedReplies::size() const noexcept { return g_variant_n_children(entries.get()); }

ReplyEntry DecodedReplies::at(std::size_t index) const {
  const GVariantPtr tuple(g_variant_get_child_value(entries.get(), index));
  const GVariantPtr kind(g_variant_get_child_value(tuple.get(), 0));
  const GVariantPtr bytes(g_variant_get_child_value(tuple.get(), 1));
  const GVariantPtr a(g_variant_get_child_value(tuple.get(), 2));
  const GVariantPtr b(g_variant_get_child_value(tuple.get(), 3));
  // The bytes live in the message, which the entries keep.
  return ReplyEntry{static_cast<ReplyKind>(g_variant_get_byte(kind.get())), bytes_of(bytes.get()),
                    g_variant_get_uint64(a.get()), g_variant_get_uint64(b.get())};
}

std::optional<DecodedReplies> decode_replies(const char* name, GVariant* params) {
  if (g_strcmp0(name, kRepliesMessage) != 0 || params == nullptr ||
      !g_variant_is_of_type(params, G_VARIANT_TYPE(kRepliesType))) {
    return std::nullopt;
  }
  const GVariantPtr arena_id(g_variant_get_child_value(params, 0));
  const GVariantPtr arena_fd(g_variant_get_child_value(params, 1));
  return DecodedReplies{g_variant_get_uint64(arena_id.get()), g_variant_get_int32(arena_fd.get()),
                        GVariantPtr(g_variant_get_child_value(params, 2))};
}

}  // namespace talmire::shell::gtk::wire
