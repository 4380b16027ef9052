#include "shell/platform/gtk/bridge/host/call_handling.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "shell/core/thread_check.hpp"
#include "shell/core/trace.hpp"
#include "shell/core/warning.hpp"
#include "shell/platform/gtk/bridge/wire/calls_message.hpp"

namespace talmire::shell::gtk {
namespace {

// The answers of one batch. Each call's responder holds it; when the last
// one lets go, on whichever thread, the answers are built there and leave
// together from the main thread.
class PendingReplies {
 public:
  PendingReplies(ReplySender send, std::size_t count, std::size_t bytes,
                 std::shared_ptr<ArenaSource> arena, std::uint64_t page_arena_id,
                 std::shared_ptr<const PageLifetime> page, std::shared_ptr<CallsInFlight> in_flight,
                 MainPoster to_main)
      : send_(std::move(send)),
        replies_(count),
        no_room_(count, NoRoom::none),
        bytes_(bytes),
        arena_(std::move(arena)),
        page_arena_id_(page_arena_id),
        page_(std::move(page)),
        in_flight_(std::move(in_flight)),
        to_main_(std::move(to_main)) {
    in_flight_->calls += count;
    in_flight_->bytes += bytes;
  }
  PendingReplies(const PendingReplies&) = delete;
  PendingReplies& operator=(const PendingReplies&) = delete;
  PendingReplies(PendingReplies&&) = delete;
  PendingReplies& operator=(PendingReplies&&) = delete;
  ~PendingReplies() {
    std::optional<ReplyParts> parts;
    // The page went: nothing goes to it, and the slots of the answers come
    // back as they are dropped.
    if (!page_->ended()) {
      try {
        const trace::Span span("ui", "reply_build");
        parts = build_replies(std::move(replies_), no_room_, arena_->made().get(), page_arena_id_);
      } catch (const std::exception& error) {
        // Unsent, the engine tells the extension that no reply will come.
        warn(Warning::replies_not_sent, error.what());
      }
    }
    // What the calls held is gone now (the message's own bytes go with the
    // engine's message, below); the extension counts them until the answer
    // arrives, which is later.
    replies_.clear();
    in_flight_->calls -= no_room_.size();
    in_flight_->bytes -= bytes_;
    // The engine's message is answered, or let go, on the main thread only.
    UniqueFunction<void()> deliver = [send = std::move(send_), parts = std::move(parts),
                                      posted = trace::enabled() ? trace::now_ms() : 0.0,
                                      arena =
                                          trace::enabled() ? arena_->made() : nullptr]() mutable {
      if (trace::enabled()) trace::line("ui", "to_main_wait", posted, trace::now_ms() - posted);
      {
        const trace::Span span("ui", "reply_send");
        if (parts) send(std::move(*parts));
      }
      // What the page holds of the arena once these slots are its own; said
      // on this thread, as the slots it gives back are, so the last line
      // is the state.
      if (arena) {
        trace::line("ui", "slots_held", trace::now_ms(), static_cast<double>(arena->held_slots()));
      }
    };
    if (to_main_) {
      to_main_([deliver = std::move(deliver)]() mutable {
        TALMIRE_REQUIRE_MAIN_THREAD();
        deliver();
      });
    } else {
      deliver();
    }
  }

  // Answers for different calls may come from different threads at once:
  // each writes its own entry only.
  void set(std::size_t index, Reply reply) { replies_.at(index) = std::move(reply); }
  // Call `index`'s raw bytes found no room (from its answering thread).
  void no_room(std::size_t index, NoRoom why) { no_room_.at(index) = why; }

 private:
  ReplySender send_;
  std::vector<std::optional<Reply>> replies_;
  std::vector<NoRoom> no_room_;
  std::size_t bytes_;                   // of the calls, as the wire counts them
  std::shared_ptr<ArenaSource> arena_;  // the arena the replies were made in, if any
  std::uint64_t page_arena_id_;
  std::shared_ptr<const PageLifetime> page_;
  std::shared_ptr<CallsInFlight> in_flight_;  // the page's calls not yet answered
  MainPoster to_main_;
};

std::string text_of(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A copy of the call, the host's own from here on.
IncomingCall copy_of(const wire::CallFields& fields, const CallOrigin& origin) {
  IncomingCall call;
  call.name = text_of(fields.name);
  call.key = text_of(fields.key);
  call.document_url = text_of(fields.document_url);
  if (fields.kind == wire::PayloadKind::raw) {
    call.payload = RawPayload{OwnedBytes::copy_of(fields.payload)};
  } else {
    call.payload = text_of(fields.payload);
  }
  call.window_label = origin.window_label;
  call.webview_label = origin.webview_label;
  call.page_url = origin.committed_uri;
  return call;
}

// The calling thread runs at the lowest priority from now on (best effort).
void lower_this_thread() noexcept {
  static_cast<void>(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kArenaMakerNice));
}

}  // namespace

CallsOutcome handle_calls_message(const char* name, GVariant* params, const CallOrigin& origin,
                                  ReplyChannel& channel, const CallSink& sink, ReplySender send,
                                  std::shared_ptr<WorkerPool> arena_maker,
                                  const MainPoster& to_main) {
  TALMIRE_REQUIRE_MAIN_THREAD();
  auto batch = wire::decode_calls(name, params);
  if (!batch) {
    return batch.error() == wire::CallsFault::breach ? CallsOutcome::breach
                                                     : CallsOutcome::not_calls;
  }
  // The extension keeps to the caps on what it has in flight: one call or
  // byte more is not its doing.
  const auto& in_flight = *channel.in_flight();
  std::size_t bytes = 0;
  for (const auto& call : batch->calls) bytes += call.size();
  if (batch->calls.size() >
          wire::kMaxCallsInFlight - std::min(in_flight.calls.load(), wire::kMaxCallsInFlight) ||
      bytes > wire::kMaxCallBytesInFlight -
                  std::min(in_flight.bytes.load(), wire::kMaxCallBytesInFlight)) {
    return CallsOutcome::breach;
  }
  if (!channel.on_calls(batch->header)) return CallsOutcome::breach;
  // The page's first message has its arena made ahead of the first raw
  // reply, once its own answers have left, so that making it never delays
  // them: made on the side, at the lowest priority, so that it takes no
  // core from the page or the calls. Refused: made on first use.
  if (arena_maker && channel.source()->unmade() && channel.take_warm_turn()) {
    send = [send = std::move(send), maker = std::move(arena_maker),
            source = channel.source()](ReplyParts parts) mutable {
      send(std::move(parts));
      UniqueFunction<void()> make = [source = std::move(source)] {
        lower_this_thread();
        if (auto* arena = source->get()) {
          const trace::Span span("ui", "arena_warm");
          arena->warm(kReplyArenaWarmSize);
        }
      };
      static_cast<void>(maker->submit(make));
    };
  }
  auto pending = std::make_shared<PendingReplies>(std::move(send), batch->calls.size(), bytes,
                                                  channel.source(), batch->header.arena_id,
                                                  channel.page(), channel.in_flight(), to_main);
  // The message's calls arrive together: the shell's rule for calls run in
  // place counts them so.
  static std::uint64_t next_batch = 0;
  const std::uint64_t batch_id = ++next_batch;
  for (std::size_t i = 0; i < batch->calls.size(); ++i) {
    IncomingCall call = copy_of(batch->calls[i], origin);
    call.batch = batch_id;
    ByteAllocator allocator =
        channel.allocator([pending, i](NoRoom why) { pending->no_room(i, why); });
    sink(std::move(call),
         Responder([pending, i](Reply reply) { pending->set(i, std::move(reply)); },
                   std::move(allocator), channel.page()));
  }
  pending.reset();
  return CallsOutcome::handled;
}

}  // namespace talmire::shell::gtk
