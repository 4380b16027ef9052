// Entry point of the web-process extension that carries page calls.

#include <webkit/webkit-web-process-extension.h>

#include <exception>

#include "page_transport.hpp"

namespace {

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer /*data*/) {
  // An exception must not cross into GLib, which would end the web process.
  try {
    talmire::shell::gtk::extension::expose_transport(page, frame, world);
  } catch (const std::exception&) {
    // No transport on this frame: the page library reports the bridge unavailable.
  }
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize(
    WebKitWebProcessExtension* /*extension*/) {
  // The page library lives in the main world, so the transport goes there.
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
