#pragma once
// Reads a page call out of the extension's user message.

#include <webkit/webkit.h>

#include <optional>

#include "shell/core/ipc_types.hpp"

namespace talmire::shell::gtk {

// The call's name, key, document URL and payload; labels and the page URL
// are the caller's to fill in. Nothing when the message is not a call.
std::optional<IncomingCall> read_call_message(WebKitUserMessage* message);

}  // namespace talmire::shell::gtk
