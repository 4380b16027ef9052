#pragma once
// What the extension keeps for one web page: the calls that wait for
// replies, the calls gathered in the current task, the arena it maps and
// the arena slots it has copied out and will give back.

#include <webkit/webkit-web-process-extension.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "shell/platform/gtk/bridge/web_extension/call_outbox.hpp"
#include "shell/platform/gtk/bridge/web_extension/pending_calls.hpp"
#include "shell/platform/gtk/bridge/web_extension/shared_view.hpp"
#include "shell/platform/gtk/bridge/wire/unique_fd.hpp"

namespace talmire::shell::gtk::extension {

// Calls that left by the lane, until their replies come.
struct LaneBatch {
  CallOutbox::Batch calls;
  double sent_ms = 0;  // when traced
};

struct PageChannel {
  PageChannel() = default;
  PageChannel(const PageChannel&) = delete;
  PageChannel& operator=(const PageChannel&) = delete;
  ~PageChannel() {
    if (lane_watch != 0) g_source_remove(lane_watch);
  }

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

  // The page object's lane (wire/lane_socket), once the UI process has
  // handed it over, and what it carries.
  wire::UniqueFd lane;
  guint lane_watch = 0;  // reading it on the main loop
  std::uint64_t lane_batches = 0;
  std::map<std::uint64_t, LaneBatch> on_lane;
  std::vector<std::byte> lane_buffer;
  // The documents the page has had, and the one whose calls may take the
  // lane: one of its messages went the engine's way and was answered, so
  // the UI process had seen that document's commit before any packet of
  // it, as it sees the engine's messages in order.
  std::uint64_t document = 0;
  std::uint64_t lane_document = 0;
  bool hears_view = false;  // the page's user messages are watched
};

// The channel of `page`, made on first use and kept on the page.
PageChannel& page_channel(WebKitWebPage* page);

}  // namespace talmire::shell::gtk::extension
