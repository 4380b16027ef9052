#pragma once
// The page transport inside the web process: a function on the main frame's
// global object that sends a page call to the UI process and settles the
// page's promise with the reply.

#include <webkit/webkit-web-process-extension.h>

namespace talmire::shell::gtk::extension {

// Puts the transport function on the global object of `frame` when it is
// its page's main frame; embedded frames get nothing.
void expose_transport(WebKitWebPage* page, WebKitFrame* frame, WebKitScriptWorld* world);

}  // namespace talmire::shell::gtk::extension
