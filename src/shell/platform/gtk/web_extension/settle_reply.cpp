#include "settle_reply.hpp"

#include <cstring>
#include <span>
#include <string>

#include "shared_bytes_view.hpp"
#include "shell/platform/gtk/bridge/wire_format.hpp"

namespace talmire::shell::gtk::extension {
namespace {

using bridge::GObjectPtr;

void call_with(JSCValue* function, JSCValue* argument) {
  const GObjectPtr<JSCValue> ignored(
      jsc_value_function_call(function, JSC_TYPE_VALUE, argument, G_TYPE_NONE));
}

// A value parsed from JSON text by the engine itself (page overrides of
// JSON.parse do not apply).
GObjectPtr<JSCValue> parse_json(JSCContext* context, std::span<const std::byte> text) {
  const std::string nul_terminated(reinterpret_cast<const char*>(text.data()), text.size());
  return GObjectPtr<JSCValue>(jsc_value_new_from_json(context, nul_terminated.c_str()));
}

// An ArrayBuffer allocated by the engine, holding a copy of `bytes`.
GObjectPtr<JSCValue> array_buffer_of(JSCContext* context, std::span<const std::byte> bytes) {
  const GObjectPtr<JSCValue> view(
      jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, bytes.size()));
  if (!bytes.empty()) {
    gsize length = 0;
    void* target = jsc_value_typed_array_get_data(view.get(), &length);
    std::memcpy(target, bytes.data(), bytes.size());
  }
  return GObjectPtr<JSCValue>(jsc_value_typed_array_get_buffer(view.get()));
}

}  // namespace

void settle_reply(const PendingCall& call, WebKitUserMessage* reply) {
  GVariant* params = webkit_user_message_get_parameters(reply);
  if (g_strcmp0(webkit_user_message_get_name(reply), wire::kReplyMessage) != 0 ||
      params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE(wire::kReplyType))) {
    return;
  }
  guchar kind = 0;
  GVariant* raw_bytes = nullptr;
  guint64 shared_size = 0;
  g_variant_get(params, wire::kReplyFormat, &kind, &raw_bytes, &shared_size);
  const bridge::VariantPtr bytes_variant(raw_bytes);
  gsize size = 0;
  const auto* data =
      static_cast<const std::byte*>(g_variant_get_fixed_array(bytes_variant.get(), &size, 1));
  const std::span<const std::byte> bytes(data, size);

  JSCContext* context = jsc_value_get_context(call.resolve.get());
  switch (static_cast<wire::ReplyKind>(kind)) {
    case wire::ReplyKind::json:
      call_with(call.resolve.get(), parse_json(context, bytes).get());
      break;
    case wire::ReplyKind::error:
      call_with(call.reject.get(), parse_json(context, bytes).get());
      break;
    case wire::ReplyKind::raw:
      call_with(call.resolve.get(), array_buffer_of(context, bytes).get());
      break;
    case wire::ReplyKind::raw_shared: {
      const auto shared = SharedBytesView::map(webkit_user_message_get_fd_list(reply), shared_size);
      if (shared) call_with(call.resolve.get(), array_buffer_of(context, shared->bytes()).get());
      break;
    }
  }
}

}  // namespace talmire::shell::gtk::extension
