#pragma once
// Turns a reply message from the UI process into the settlement of the
// page's promise.

#include <webkit/webkit-web-process-extension.h>

#include "pending_calls.hpp"

namespace talmire::shell::gtk::extension {

// JSON reply: resolve with the parsed value. Raw reply: resolve with an
// ArrayBuffer of exactly the bytes. Error reply: reject with its value. A
// message of another shape settles nothing.
void settle_reply(const PendingCall& call, WebKitUserMessage* reply);

}  // namespace talmire::shell::gtk::extension
