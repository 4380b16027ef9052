#pragma once
// Builds the user message that answers a page call.

#include <webkit/webkit.h>

#include "shell/core/ipc_types.hpp"

namespace talmire::shell::gtk {

// A new (floating) reply message carrying `reply`. Raw bytes are handed to
// the message without a copy.
WebKitUserMessage* make_reply_message(Reply reply);

}  // namespace talmire::shell::gtk
