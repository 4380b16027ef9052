#include "page_bridge.hpp"

#include <cstdio>
#include <exception>
#include <utility>

#include "shell/platform/gtk/bridge/extension_location.hpp"
#include "shell/platform/gtk/bridge/wire_format.hpp"
#include "shell/platform/gtk/glib_ptr.hpp"

namespace talmire::shell::gtk {

struct PageBridge::Shared {
  CallSink sink;  // empty once the bridge is gone
};

namespace {

constexpr const char* kBindingKey = "talmire-page-bridge";

// What the bridge knows about one web view; owned by the view.
struct ViewBinding {
  std::shared_ptr<PageBridge::Shared> shared;
  // Labels, and the address of the document the view shows, taken when its
  // load commits in this process (a provisional address never counts).
  CallOrigin origin;
  ReplyChannel channel;
};

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) noexcept {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  auto& binding = *static_cast<ViewBinding*>(data);
  try {
    binding.origin.committed_uri = uri != nullptr ? uri : "";
  } catch (const std::exception&) {
    binding.origin.committed_uri.clear();  // an address that no rule admits
  }
}

void on_web_process_terminated(WebKitWebView* /*view*/, WebKitWebProcessTerminationReason /*why*/,
                               gpointer data) noexcept {
  try {
    static_cast<ViewBinding*>(data)->channel.reset();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "talmire: %s\n", error.what());
  }
}

gboolean on_user_message(WebKitWebView* /*view*/, WebKitUserMessage* message,
                         gpointer data) noexcept {
  auto& binding = *static_cast<ViewBinding*>(data);
  // The web process is not trusted: nothing it sends may end this process.
  try {
    // The bridge is gone: unhandled, which tells the sender that no reply
    // will come. So is a message that is not ours.
    if (!binding.shared->sink) return FALSE;
    // The message stays alive until it is answered.
    auto send = [held = retain(message)](ReplyParts parts) {
      webkit_user_message_send_reply(
          held.get(), parts.fds
                          ? webkit_user_message_new_with_fd_list(
                                wire::kRepliesMessage, parts.params.get(), parts.fds.get())
                          : webkit_user_message_new(wire::kRepliesMessage, parts.params.get()));
    };
    return handle_calls_message(webkit_user_message_get_name(message),
                                webkit_user_message_get_parameters(message), binding.origin,
                                binding.channel, binding.shared->sink, std::move(send))
               ? TRUE
               : FALSE;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "talmire: a page call failed in the host: %s\n", error.what());
    return TRUE;
  }
}

}  // namespace

std::expected<std::unique_ptr<PageBridge>, Error> PageBridge::create(WebKitWebContext* context,
                                                                     CallSink sink) {
  auto dir = web_extension_dir();
  if (!dir) return std::unexpected(dir.error());
  webkit_web_context_set_web_process_extensions_directory(context, dir->c_str());
  // The web process runs sandboxed and sees only the folders given to it.
  webkit_web_context_add_path_to_sandbox(context, dir->c_str(), TRUE);
  auto shared = std::make_shared<Shared>(Shared{std::move(sink)});
  return std::make_unique<PageBridge>(Key{}, std::move(shared));
}

PageBridge::PageBridge(Key /*key*/, std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

PageBridge::~PageBridge() { shared_->sink = nullptr; }

void PageBridge::attach(WebKitWebView* view, std::string window_label, std::string webview_label) {
  if (auto* old = g_object_get_data(G_OBJECT(view), kBindingKey)) {
    g_signal_handlers_disconnect_by_data(view, old);
  }
  auto binding = std::make_unique<ViewBinding>(ViewBinding{
      shared_, CallOrigin{std::move(window_label), std::move(webview_label), {}}, ReplyChannel()});
  if (!webkit_web_view_is_loading(view)) {
    const char* uri = webkit_web_view_get_uri(view);
    binding->origin.committed_uri = uri != nullptr ? uri : "";
  }
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), binding.get());
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   binding.get());
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), binding.get());
  g_object_set_data_full(G_OBJECT(view), kBindingKey, binding.release(), [](gpointer data) {
    std::unique_ptr<ViewBinding>(static_cast<ViewBinding*>(data));
  });
}

}  // namespace talmire::shell::gtk
