// Entry point of the web-process extension that carries page calls.

#include <webkit/webkit-web-process-extension.h>

#include "shell/platform/gtk/bridge/web_extension/page_transport.hpp"
#include "shell/platform/gtk/glib/signal.hpp"

namespace {

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer /*data*/) {
  // When it fails, the frame has no transport: the page library reports
  // the bridge unavailable.
  talmire::shell::gtk::extension::expose_transport(page, frame, world);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize(
    WebKitWebProcessExtension* /*extension*/) {
  // The page library lives in the main world, so the transport goes there.
  talmire::shell::gtk::connect_signal<&on_window_object_cleared>(webkit_script_world_get_default(),
                                                                 "window-object-cleared", nullptr);
}
