#include "shell/platform/gtk/bridge/call_batch.hpp"

#include <span>
#include <string>

#include "shell/platform/gtk/bridge/variant_bytes.hpp"
#include "shell/platform/gtk/bridge/wire_format.hpp"
#include "shell/platform/gtk/glib_ptr.hpp"

namespace talmire::shell::gtk {
namespace {

using bridge::bytes_of;

std::string text_of(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::variant<IncomingCall, ErrorReply> read_call(GVariant* tuple) {
  const GVariantPtr name(g_variant_get_child_value(tuple, 0));
  const GVariantPtr key(g_variant_get_child_value(tuple, 1));
  const GVariantPtr document_url(g_variant_get_child_value(tuple, 2));
  const GVariantPtr kind(g_variant_get_child_value(tuple, 3));
  const GVariantPtr payload(g_variant_get_child_value(tuple, 4));
  const auto name_bytes = bytes_of(name.get());
  const auto payload_bytes = bytes_of(payload.get());
  // Checked before anything is copied.
  if (name_bytes.size() > wire::kMaxCallBytes ||
      payload_bytes.size() > wire::kMaxCallBytes - name_bytes.size()) {
    return ErrorReply{wire::kCallTooLarge};
  }
  IncomingCall call;
  call.name = text_of(name_bytes);
  call.key = text_of(bytes_of(key.get()));
  call.document_url = text_of(bytes_of(document_url.get()));
  switch (static_cast<wire::PayloadKind>(g_variant_get_byte(kind.get()))) {
    case wire::PayloadKind::json:
      call.payload = text_of(payload_bytes);
      break;
    case wire::PayloadKind::raw:
      call.payload = RawPayload{OwnedBytes::copy_of(payload_bytes)};
      break;
    default:
      return ErrorReply{wire::kMalformedCall};
  }
  return call;
}

}  // namespace

std::optional<CallBatch> read_call_batch(const char* name, GVariant* params) {
  if (g_strcmp0(name, wire::kCallsMessage) != 0 || params == nullptr ||
      !g_variant_is_of_type(params, G_VARIANT_TYPE(wire::kCallsType))) {
    return std::nullopt;
  }
  CallBatch batch;
  const GVariantPtr token(g_variant_get_child_value(params, 0));
  const GVariantPtr arena(g_variant_get_child_value(params, 1));
  const GVariantPtr releases(g_variant_get_child_value(params, 2));
  const GVariantPtr calls(g_variant_get_child_value(params, 3));
  batch.page_token = g_variant_get_uint64(token.get());
  batch.arena_id = g_variant_get_uint64(arena.get());
  gsize released = 0;
  const auto* offsets = static_cast<const guint64*>(
      g_variant_get_fixed_array(releases.get(), &released, sizeof(guint64)));
  if (offsets != nullptr) batch.releases.assign(offsets, offsets + released);
  const gsize count = g_variant_n_children(calls.get());
  batch.calls.reserve(count);
  for (gsize i = 0; i < count; ++i) {
    // The page side sends at most kMaxCallsPerMessage; beyond that the
    // answers of one message would pile up in memory.
    if (i >= wire::kMaxCallsPerMessage) {
      batch.calls.emplace_back(ErrorReply{wire::kMalformedCall});
      continue;
    }
    const GVariantPtr tuple(g_variant_get_child_value(calls.get(), i));
    batch.calls.push_back(read_call(tuple.get()));
  }
  return batch;
}

}  // namespace talmire::shell::gtk
