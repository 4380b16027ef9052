#pragma once
// Builds the message that answers the calls of one batch.

#include <gio/gunixfdlist.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "shell/core/ipc_types.hpp"
#include "shell/platform/gtk/bridge/host/reply_arena.hpp"
#include "shell/platform/gtk/bridge/host/reply_channel.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk {

// The error a raw reply turns into when its bytes cannot be sent.
inline constexpr const char* kReplyUndeliverable = "Host reply could not be delivered";

struct ReplyParts {
  GVariantPtr params;           // of wire::kRepliesType
  GObjectPtr<GUnixFDList> fds;  // empty when no descriptor goes
};

// `replies[i]` answers call i; nothing when that call was dropped.
// `no_room[i]` (none when missing) says that call i's raw bytes found no
// room when they were asked for: it is answered wire::ReplyKind::again or
// fails with kReplyUndeliverable, whatever the command answered. Raw bytes
// made in `arena` go as slots, now held by the page; the arena's
// descriptor goes along unless `page_arena_id` says the page maps it
// already. Bytes in a reply file go sealed. Bytes on the heap go inline
// without a copy when under kReplyFileThreshold; else the call fails with
// kReplyUndeliverable. Error values with text that is not valid UTF-8 are
// written with the bad bytes replaced.
ReplyParts build_replies(std::vector<std::optional<Reply>> replies, std::span<const NoRoom> no_room,
                         ReplyArena* arena, std::uint64_t page_arena_id);

}  // namespace talmire::shell::gtk
