#pragma once
// Turns the replies message from the UI process into the settlement of the
// pages' promises, one reply per call.

#include <webkit/webkit-web-process-extension.h>

#include <cstdint>
#include <vector>

#include "shell/platform/gtk/bridge/web_extension/page_channel.hpp"

namespace talmire::shell::gtk::extension {

// Settles the calls `ids` of `channel` with the entries of `reply`, in
// order. JSON reply: resolve with the parsed value. Raw reply: resolve with
// an ArrayBuffer of exactly the bytes (arena slots are copied out and given
// back with the next message). Error reply: reject with its value. A call
// the host dropped is released unsettled. Every other case (no reply at
// all, a reply of the wrong shape, shared bytes that cannot be mapped, an
// ArrayBuffer that cannot be allocated) rejects the call with a fixed
// reason: no call is left waiting. An arena that cannot be mapped is noted
// in `channel`, to be said with the next message. A reply that says again
// leaves its call waiting: its index is returned, for the call to be sent
// again.
std::vector<std::size_t> settle_replies(PageChannel& channel, const std::vector<std::uint64_t>& ids,
                                        WebKitUserMessage* reply);
// The same with the reply's parts (a null `name`: no reply at all; `fds`
// may be null), for replies that came by the page's lane.
std::vector<std::size_t> settle_replies(PageChannel& channel, const std::vector<std::uint64_t>& ids,
                                        const char* name, GVariant* params, GUnixFDList* fds);

}  // namespace talmire::shell::gtk::extension
