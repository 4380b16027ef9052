#pragma once
// What the extension keeps for one web page: the calls that wait for
// replies, the calls gathered in the current task, the arena it maps and
// the arena slots it has copied out and will give back.

#include <webkit/webkit-web-process-extension.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "shell/platform/gtk/bridge/web_extension/call_outbox.hpp"
#include "shell/platform/gtk/bridge/web_extension/pending_calls.hpp"
#include "shell/platform/gtk/bridge/web_extension/shared_view.hpp"

namespace talmire::shell::gtk::extension {

struct PageChannel {
  PendingCalls pending;
  CallOutbox outbox;
  // The arena the UI process makes raw replies in, once it has sent it.
  std::optional<SharedView> arena;
  std::uint64_t arena_id = 0;
  // An arena the UI process sent that could not be mapped, said in the
  // next message so that the host stops using it; 0 for none.
  std::uint64_t unmappable_arena_id = 0;
  // Slots of the mapped arena copied out, given back with the next message.
  std::vector<std::uint64_t> releases;
  // A message of slots alone is planned for when the page's main loop is
  // idle.
  bool returns_planned = false;
};

// The channel of `page`, made on first use and kept on the page.
PageChannel& page_channel(WebKitWebPage* page);

}  // namespace talmire::shell::gtk::extension
