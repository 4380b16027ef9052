#include "reply_message.hpp"

#include <memory>
#include <string>
#include <utility>

#include <gio/gunixfdlist.h>

#include "shell/platform/gtk/bridge/glib_handles.hpp"
#include "shell/platform/gtk/bridge/wire_format.hpp"

namespace talmire::shell::gtk {
namespace {

GVariant* text_bytes(const std::string& text) {
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, text.data(), text.size(), 1);
}

// The bytes stay where the producer put them; the variant owns them.
GVariant* owned_bytes(OwnedBytes bytes) {
  auto holder = std::make_unique<OwnedBytes>(std::move(bytes));
  const auto view = holder->view();
  return g_variant_new_from_data(
      G_VARIANT_TYPE_BYTESTRING, view.data(), view.size(), TRUE,
      [](gpointer data) { std::unique_ptr<OwnedBytes>(static_cast<OwnedBytes*>(data)); },
      holder.release());
}

WebKitUserMessage* message(wire::ReplyKind kind, GVariant* bytes, guint64 shared_size = 0) {
  return webkit_user_message_new(
      wire::kReplyMessage,
      g_variant_new(wire::kReplyFormat, static_cast<guchar>(kind), bytes, shared_size));
}

}  // namespace

WebKitUserMessage* make_reply_message(Reply reply) {
  if (auto* json = std::get_if<JsonReply>(&reply)) {
    return message(wire::ReplyKind::json, text_bytes(json->text));
  }
  if (auto* error = std::get_if<ErrorReply>(&reply)) {
    return message(wire::ReplyKind::error, text_bytes(error->value.dump()));
  }
  auto& raw = std::get<RawReply>(reply);
  raw.bytes.finish();
  const OwnedBytes::Storage* storage = raw.bytes.storage();
  if (storage != nullptr && storage->shared_fd() >= 0) {
    // The message carries a duplicate of the descriptor; the host's own
    // descriptor and mapping go with `raw` at the end of this call.
    const bridge::GObjectPtr<GUnixFDList> fds(g_unix_fd_list_new());
    if (g_unix_fd_list_append(fds.get(), storage->shared_fd(), nullptr) >= 0) {
      return webkit_user_message_new_with_fd_list(
          wire::kReplyMessage,
          g_variant_new(wire::kReplyFormat, static_cast<guchar>(wire::ReplyKind::raw_shared),
                        text_bytes({}), static_cast<guint64>(raw.bytes.size())),
          fds.get());
    }
  }
  return message(wire::ReplyKind::raw, owned_bytes(std::move(raw.bytes)));
}

}  // namespace talmire::shell::gtk
