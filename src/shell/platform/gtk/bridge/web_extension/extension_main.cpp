// Entry point of the web-process extension that carries page calls, and
// sets what the UI process says every web process gets.

#include <jsc/jsc.h>
#include <webkit/webkit-web-process-extension.h>

#include "shell/core/warning.hpp"
#include "shell/platform/gtk/bridge/web_extension/page_transport.hpp"
#include "shell/platform/gtk/bridge/wire/process_settings.hpp"
#include "shell/platform/gtk/glib/signal.hpp"

namespace {

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer /*data*/) {
  // When it fails, the frame has no transport: the page library reports
  // the bridge unavailable.
  talmire::shell::gtk::extension::expose_transport(page, frame, world);
}

// The engine's switch for SharedArrayBuffer and shared WebAssembly memory is
// an option of the script engine for the whole process; set here, before
// this process makes any page's global object. The UI turns it on only in a
// build that shows no document without cross-origin isolation.
void give_pages_shared_memory() {
  gboolean now = FALSE;
  if (jsc_options_set_boolean("useSharedArrayBuffer", TRUE) == FALSE ||
      jsc_options_get_boolean("useSharedArrayBuffer", &now) == FALSE || now == FALSE) {
    talmire::shell::warn(talmire::shell::Warning::shared_memory_unavailable, "in this web process");
  }
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize_with_user_data(
    WebKitWebProcessExtension* /*extension*/, GVariant* user_data) {
  const auto settings = talmire::shell::gtk::wire::decode_process_settings(user_data);
  if (settings && settings->shared_memory) give_pages_shared_memory();
  // The page library lives in the main world, so the transport goes there.
  talmire::shell::gtk::connect_signal<&on_window_object_cleared>(webkit_script_world_get_default(),
                                                                 "window-object-cleared", nullptr);
}
