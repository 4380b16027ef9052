// A web-process extension that breaks the page lane: it sends one calls
// message the engine's way (no calls, which the UI answers), takes the lane
// the UI then hands over, and writes a packet no extension of ours makes
// (shorter than its header), all on the play page. Loaded in place of the
// real extension by talmire-test-hostile-lane-client.

#include <gio/gunixfdlist.h>
#include <sys/socket.h>
#include <webkit/webkit-web-process-extension.h>

#include <cstring>

#include "shell/platform/gtk/bridge/wire/calls_message.hpp"
#include "shell/platform/gtk/bridge/wire/lane_socket.hpp"
#include "shell/platform/gtk/bridge/wire/unique_fd.hpp"
#include "shell/platform/gtk/bridge/wire/wire_format.hpp"

namespace wire = talmire::shell::gtk::wire;

namespace {

gboolean on_message(WebKitWebPage* /*page*/, WebKitUserMessage* message, gpointer /*data*/) {
  if (std::strcmp(webkit_user_message_get_name(message), wire::kLaneMessage) != 0) return FALSE;
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (fds == nullptr || g_unix_fd_list_get_length(fds) < 1) return TRUE;
  const wire::UniqueFd lane(g_unix_fd_list_get(fds, 0, nullptr));
  const char bad[3] = {'b', 'a', 'd'};
  static_cast<void>(send(lane.get(), bad, sizeof bad, MSG_NOSIGNAL));
  return TRUE;
}

void on_document_loaded(WebKitWebPage* page, gpointer /*data*/) {
  // Only the play page: the client's own page that explains the end must
  // load as it would after any breach.
  const char* uri = webkit_web_page_get_uri(page);
  if (uri == nullptr || std::strstr(uri, "/play/") == nullptr) return;
  const wire::CallsHeader header{0, 0, {}};
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(wire::kCallsMessage, wire::encode_calls(header, {})), nullptr,
      nullptr, nullptr);
}

void on_page_created(WebKitWebProcessExtension* /*extension*/, WebKitWebPage* page,
                     gpointer /*data*/) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), nullptr);
  g_signal_connect(page, "document-loaded", G_CALLBACK(on_document_loaded), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize_with_user_data(
    WebKitWebProcessExtension* extension, GVariant* /*user_data*/) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
