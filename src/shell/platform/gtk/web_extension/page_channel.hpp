#pragma once
// What the extension keeps for one web page: its token, the calls that wait
// for replies, the calls gathered in the current task, the arena it maps and
// the arena slots it has copied out and will give back.

#include <webkit/webkit-web-process-extension.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "pending_calls.hpp"
#include "shared_view.hpp"
#include "shell/platform/gtk/glib_ptr.hpp"

namespace talmire::shell::gtk::extension {

struct PageChannel {
  // Drawn at random for each page object, so that the UI process tells a
  // new web process (or page) from the one it made an arena for.
  std::uint64_t token = 0;
  PendingCalls pending;
  // Calls made while others are on their way, sent together when the
  // current task ends.
  std::vector<GVariantPtr> outbox;
  std::vector<std::uint64_t> outbox_ids;
  bool flush_scheduled = false;
  // Messages sent whose replies have not come back yet.
  std::size_t messages_in_flight = 0;
  // The arena the UI process makes raw replies in, once it has sent it.
  std::optional<SharedView> arena;
  std::uint64_t arena_id = 0;
  // Slots of that arena copied out, given back with the next message.
  std::vector<std::uint64_t> releases;
};

// The channel of `page`, made on first use and kept on the page.
PageChannel& page_channel(WebKitWebPage* page);

}  // namespace talmire::shell::gtk::extension
