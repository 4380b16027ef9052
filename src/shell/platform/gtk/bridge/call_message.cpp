#include "call_message.hpp"

#include <span>
#include <string>

#include "shell/platform/gtk/bridge/glib_handles.hpp"
#include "shell/platform/gtk/bridge/wire_format.hpp"

namespace talmire::shell::gtk {

std::optional<IncomingCall> read_call_message(WebKitUserMessage* message) {
  GVariant* params = webkit_user_message_get_parameters(message);
  if (g_strcmp0(webkit_user_message_get_name(message), wire::kCallMessage) != 0 ||
      params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE(wire::kCallType))) {
    return std::nullopt;
  }
  char* name = nullptr;
  char* key = nullptr;
  char* document_url = nullptr;
  guchar kind = 0;
  GVariant* raw_bytes = nullptr;
  g_variant_get(params, wire::kCallFormat, &name, &key, &document_url, &kind, &raw_bytes);
  // "&s" would borrow; plain "s" copies, so take ownership of the copies.
  const bridge::GCharPtr owned_name(name);
  const bridge::GCharPtr owned_key(key);
  const bridge::GCharPtr owned_url(document_url);
  const bridge::VariantPtr bytes_variant(raw_bytes);
  gsize size = 0;
  const auto* data =
      static_cast<const std::byte*>(g_variant_get_fixed_array(bytes_variant.get(), &size, 1));
  const std::span<const std::byte> bytes(data, size);

  IncomingCall call;
  call.name = name;
  call.key = key;
  call.document_url = document_url;
  switch (static_cast<wire::PayloadKind>(kind)) {
    case wire::PayloadKind::json:
      call.payload = std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      break;
    case wire::PayloadKind::raw:
      call.payload = RawPayload{OwnedBytes::copy_of(bytes)};
      break;
    default:
      return std::nullopt;
  }
  return call;
}

}  // namespace talmire::shell::gtk
