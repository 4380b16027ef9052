#include "page_bridge.hpp"

#include <utility>

#include "shell/platform/gtk/bridge/call_message.hpp"
#include "shell/platform/gtk/bridge/extension_location.hpp"
#include "shell/platform/gtk/bridge/glib_handles.hpp"
#include "shell/platform/gtk/bridge/memory_file_bytes.hpp"
#include "shell/platform/gtk/bridge/reply_message.hpp"

namespace talmire::shell::gtk {

struct PageBridge::Shared {
  CallSink sink;  // empty once the bridge is gone
};

namespace {

constexpr const char* kBindingKey = "talmire-page-bridge";

// What the bridge knows about one web view; owned by the view.
struct ViewBinding {
  std::shared_ptr<PageBridge::Shared> shared;
  std::string window_label;
  std::string webview_label;
  // The address of the document the view shows, taken when its load commits
  // in this process (a provisional address never counts).
  std::string committed_uri;
};

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  static_cast<ViewBinding*>(data)->committed_uri = uri != nullptr ? uri : "";
}

gboolean on_user_message(WebKitWebView* /*view*/, WebKitUserMessage* message, gpointer data) {
  auto& binding = *static_cast<ViewBinding*>(data);
  auto call = read_call_message(message);
  // Not ours, or the bridge is gone: unhandled, which tells the sender that
  // no reply will come.
  if (!call || !binding.shared->sink) return FALSE;
  call->window_label = binding.window_label;
  call->webview_label = binding.webview_label;
  call->page_url = binding.committed_uri;
  // The message stays alive until it is answered. A responder dropped
  // unanswered releases it, and the engine then tells the page side that no
  // reply will come, so nothing waits forever on either side.
  Responder responder([held = bridge::ref_object(message)](Reply reply) {
    webkit_user_message_send_reply(held.get(), make_reply_message(std::move(reply)));
  });
  binding.shared->sink(std::move(*call), std::move(responder));
  return TRUE;
}

}  // namespace

std::expected<std::unique_ptr<PageBridge>, Error> PageBridge::create(WebKitWebContext* context,
                                                                     CallSink sink) {
  auto dir = web_extension_dir();
  if (!dir) return std::unexpected(dir.error());
  webkit_web_context_set_web_process_extensions_directory(context, dir->c_str());
  // The web process runs sandboxed and sees only the folders given to it.
  webkit_web_context_add_path_to_sandbox(context, dir->c_str(), TRUE);
  // Large raw replies are made in memory files that the web process maps.
  OwnedBytes::set_allocator(reply_bytes_allocator(kSharedReplyThreshold));
  auto shared = std::make_shared<Shared>(Shared{std::move(sink)});
  return std::make_unique<PageBridge>(Key{}, std::move(shared));
}

PageBridge::PageBridge(Key /*key*/, std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

PageBridge::~PageBridge() { shared_->sink = nullptr; }

void PageBridge::attach(WebKitWebView* view, std::string window_label, std::string webview_label) {
  if (auto* old = g_object_get_data(G_OBJECT(view), kBindingKey)) {
    g_signal_handlers_disconnect_by_data(view, old);
  }
  auto binding = std::make_unique<ViewBinding>(
      ViewBinding{shared_, std::move(window_label), std::move(webview_label), {}});
  if (!webkit_web_view_is_loading(view)) {
    const char* uri = webkit_web_view_get_uri(view);
    binding->committed_uri = uri != nullptr ? uri : "";
  }
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), binding.get());
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), binding.get());
  g_object_set_data_full(G_OBJECT(view), kBindingKey, binding.release(), [](gpointer data) {
    std::unique_ptr<ViewBinding>(static_cast<ViewBinding*>(data));
  });
}

}  // namespace talmire::shell::gtk
