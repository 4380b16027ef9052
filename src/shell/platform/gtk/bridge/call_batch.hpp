#pragma once
// Reads the calls a page made in one task out of the extension's message.
// The web process is not trusted: every part is checked, nothing is
// assumed about sizes or text.

#include <glib.h>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "shell/core/ipc_types.hpp"

namespace talmire::shell::gtk {

struct CallBatch {
  std::uint64_t page_token = 0;
  std::uint64_t arena_id = 0;           // the arena the page maps, 0 for none
  std::vector<std::uint64_t> releases;  // arena slots the page gives back
  // One entry per call, in order: the call (labels and page address left to
  // the caller), or the answer it gets without being read (too large,
  // malformed, or beyond the calls one message may carry).
  std::vector<std::variant<IncomingCall, ErrorReply>> calls;
};

// Nothing when `name` is not the calls message or `params` not its shape.
std::optional<CallBatch> read_call_batch(const char* name, GVariant* params);

}  // namespace talmire::shell::gtk
