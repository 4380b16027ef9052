#include "page_transport.hpp"

#include <cstdint>
#include <memory>
#include <string>

#include "pending_calls.hpp"
#include "settle_reply.hpp"
#include "shell/platform/gtk/bridge/glib_handles.hpp"
#include "shell/platform/gtk/bridge/wire_format.hpp"

namespace talmire::shell::gtk::extension {
namespace {

using bridge::GCharPtr;
using bridge::GObjectPtr;
using bridge::WeakRef;

constexpr const char* kPendingKey = "talmire-pending-calls";

PendingCalls& pending_calls(WebKitWebPage* page) {
  auto* calls = static_cast<PendingCalls*>(g_object_get_data(G_OBJECT(page), kPendingKey));
  if (calls == nullptr) {
    auto owned = std::make_unique<PendingCalls>();
    calls = owned.get();
    g_object_set_data_full(G_OBJECT(page), kPendingKey, owned.release(), [](gpointer data) {
      std::unique_ptr<PendingCalls>(static_cast<PendingCalls*>(data));
    });
  }
  return *calls;
}

// What one transport function is bound to. Weak: the function may outlive
// both, and must not keep them (or its own global object) alive.
struct TransportTarget {
  WeakRef<WebKitWebPage> page;
  WeakRef<WebKitFrame> frame;
};

// Travels with one message until its reply arrives.
struct InFlight {
  WeakRef<WebKitWebPage> page;
  std::uint64_t id;
};

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<InFlight> in_flight(static_cast<InFlight*>(data));
  GError* raw_error = nullptr;
  const GObjectPtr<WebKitUserMessage> reply(
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &raw_error));
  const bridge::ErrorPtr error(raw_error);
  const auto page = in_flight->page.get();
  if (!page) return;
  auto call = pending_calls(page.get()).take(in_flight->id);
  // No reply (the host dropped the call, or the page is gone): the promise
  // stays pending, and its functions are released here.
  if (!call || !reply) return;
  settle_reply(*call, reply.get());
}

GVariant* payload_bytes(JSCValue* payload, wire::PayloadKind& kind) {
  if (jsc_value_is_string(payload)) {
    kind = wire::PayloadKind::json;
    const GCharPtr text(jsc_value_to_string(payload));
    return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, text.get(),
                                     std::char_traits<char>::length(text.get()), 1);
  }
  kind = wire::PayloadKind::raw;
  gsize size = 0;
  const void* data = nullptr;
  if (jsc_value_is_array_buffer(payload)) {
    data = jsc_value_array_buffer_get_data(payload, &size);
  } else if (jsc_value_is_typed_array(payload)) {
    gsize length = 0;
    data = jsc_value_typed_array_get_data(payload, &length);
    size = jsc_value_typed_array_get_size(payload);
  } else {
    return nullptr;
  }
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, size == 0 ? "" : data, size, 1);
}

// transport(name, key, payload, resolve, reject) -> whether the call left.
// `payload` is JSON text, or an ArrayBuffer / typed array of raw bytes.
gboolean transport_call(GPtrArray* args, gpointer data) {
  const auto& target = *static_cast<TransportTarget*>(data);
  if (args->len != 5) return FALSE;
  auto* name = static_cast<JSCValue*>(g_ptr_array_index(args, 0));
  auto* key = static_cast<JSCValue*>(g_ptr_array_index(args, 1));
  auto* payload = static_cast<JSCValue*>(g_ptr_array_index(args, 2));
  auto* resolve = static_cast<JSCValue*>(g_ptr_array_index(args, 3));
  auto* reject = static_cast<JSCValue*>(g_ptr_array_index(args, 4));
  if (!jsc_value_is_string(name) || !jsc_value_is_string(key) || !jsc_value_is_function(resolve) ||
      !jsc_value_is_function(reject)) {
    return FALSE;
  }
  const auto page = target.page.get();
  const auto frame = target.frame.get();
  if (!page || !frame) return FALSE;

  auto kind = wire::PayloadKind::json;
  GVariant* bytes = payload_bytes(payload, kind);
  if (bytes == nullptr) return FALSE;
  const GCharPtr name_text(jsc_value_to_string(name));
  const GCharPtr key_text(jsc_value_to_string(key));
  // The address of the document that made the call, as the engine knows it.
  const char* document_url = webkit_frame_get_uri(frame.get());
  GVariant* params =
      g_variant_new(wire::kCallFormat, name_text.get(), key_text.get(),
                    document_url ? document_url : "", static_cast<guchar>(kind), bytes);

  const std::uint64_t id =
      pending_calls(page.get())
          .add(PendingCall{bridge::ref_object(resolve), bridge::ref_object(reject)});
  auto in_flight = std::make_unique<InFlight>(InFlight{WeakRef<WebKitWebPage>(page.get()), id});
  webkit_web_page_send_message_to_view(page.get(),
                                       webkit_user_message_new(wire::kCallMessage, params), nullptr,
                                       on_reply, in_flight.release());
  return TRUE;
}

}  // namespace

void expose_transport(WebKitWebPage* page, WebKitFrame* frame, WebKitScriptWorld* world) {
  if (!webkit_frame_is_main_frame(frame)) return;
  const GObjectPtr<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
  auto target = std::make_unique<TransportTarget>(
      TransportTarget{WeakRef<WebKitWebPage>(page), WeakRef<WebKitFrame>(frame)});
  const GObjectPtr<JSCValue> function(jsc_value_new_function_variadic(
      context.get(), wire::kTransportName, G_CALLBACK(transport_call), target.release(),
      [](gpointer data) { std::unique_ptr<TransportTarget>(static_cast<TransportTarget*>(data)); },
      G_TYPE_BOOLEAN));
  const GObjectPtr<JSCValue> global(jsc_context_get_global_object(context.get()));
  // Configurable, so the page library can remove the name once it holds it.
  jsc_value_object_define_property_data(global.get(), wire::kTransportName,
                                        JSC_VALUE_PROPERTY_CONFIGURABLE, function.get());
}

}  // namespace talmire::shell::gtk::extension
