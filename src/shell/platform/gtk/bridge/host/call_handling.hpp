#pragma once
// The host's side of one calls message, apart from the engine's message
// object: reads the batch, keeps the page's reply channel up to date, hands
// each call to the shell, and gives the answers back in one piece once
// every call is answered or dropped.

#include <glib.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/core/ipc_types.hpp"
#include "shell/core/unique_function.hpp"
#include "shell/core/worker_pool.hpp"
#include "shell/ipc/invoke_key.hpp"
#include "shell/platform/gtk/bridge/host/reply_batch.hpp"
#include "shell/platform/gtk/bridge/host/reply_channel.hpp"

namespace talmire::shell::gtk {

using CallSink = std::function<void(IncomingCall, Responder)>;
using ReplySender = UniqueFunction<void(ReplyParts)>;
// Runs a task on the main thread: at once when called there, else soon.
using MainPoster = std::function<void(UniqueFunction<void()>)>;

// Where the calls of one web view come from, as the UI process sees it.
struct CallOrigin {
  std::string window_label;
  std::string webview_label;
  std::string committed_uri;  // the view's committed address
};

// The priority of the thread that makes arenas ahead: the lowest, so that
// it takes only what the page and the calls leave.
inline constexpr int kArenaMakerNice = 19;

enum class CallsOutcome {
  not_calls,  // not a calls message: nothing done
  handled,    // every call went to the sink; `send` runs once all are answered
  breach,     // refused whole, nothing read: the web process broke the protocol
};

// On the main thread: reads a calls message (wire::decode_calls); each call
// goes to `sink` with `origin` filled in. Responders may answer on any
// thread: where the last one is done, the reply message is built (so its
// bytes are never copied on the main thread), and `send` runs on the main
// thread through `to_main` (or where the last one was done, when none is
// given), unless the page went meanwhile (the channel was renewed or reset):
// then nothing is sent, and `send` is let go on the main thread. A message
// that would take the page's calls waiting for answers past
// wire::kMaxCallsInFlight, or their bytes past wire::kMaxCallBytesInFlight,
// is a breach: they count until their answers leave or are let go,
// whichever document sent them. Each call's responder carries its own
// allocator (ReplyChannel::allocator): bytes that find no room are not
// made, and the call is answered again or undeliverable whatever the shell
// answers. With `arena_maker`, the first message of a page has it make the
// page's arena ahead of need, once that message's answers have left, on a
// thread lowered to kArenaMakerNice. A message that breaks the protocol
// reaches neither `sink` nor `send`, and the channel is left as it was.
CallsOutcome handle_calls_message(const char* name, GVariant* params, const CallOrigin& origin,
                                  ReplyChannel& channel, const CallSink& sink, ReplySender send,
                                  std::shared_ptr<WorkerPool> arena_maker = nullptr,
                                  const MainPoster& to_main = {});

}  // namespace talmire::shell::gtk
