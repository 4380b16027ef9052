#include "shell/platform/gtk/bridge/web_extension/page_transport.hpp"

#include <glib-unix.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/core/trace.hpp"
#include "shell/platform/gtk/bridge/web_extension/js_string.hpp"
#include "shell/platform/gtk/bridge/web_extension/page_channel.hpp"
#include "shell/platform/gtk/bridge/web_extension/settle_reply.hpp"
#include "shell/platform/gtk/bridge/wire/calls_message.hpp"
#include "shell/platform/gtk/bridge/wire/lane_socket.hpp"
#include "shell/platform/gtk/bridge/wire/wire_format.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"
#include "shell/platform/gtk/glib/signal.hpp"

namespace talmire::shell::gtk::extension {
namespace {

// What one transport function is bound to. Weak: the function may outlive
// both, and must not keep them (or its own global object) alive.
struct TransportTarget {
  WeakRef<WebKitWebPage> page;
  WeakRef<WebKitFrame> frame;
};

// Travels with one message until its replies arrive.
struct InFlight {
  WeakRef<WebKitWebPage> page;
  CallOutbox::Batch calls;  // kept to be sent again if a reply says so
  double sent_ms = 0;       // when traced
  std::uint64_t document = 0;
};

// A JS string as UTF-8 bytes with their length (for texts that the page
// library makes itself: the key, and JSON text, which is well-formed).
GBytesPtr string_bytes(JSCValue* value) { return GBytesPtr(jsc_value_to_string_as_bytes(value)); }

std::span<const std::byte> bytes_of(GBytes* bytes) {
  gsize size = 0;
  const void* data = g_bytes_get_data(bytes, &size);
  return {static_cast<const std::byte*>(data), data == nullptr ? 0 : size};
}

// The payload as bytes: JSON text, or the bytes of an ArrayBuffer / typed
// array. Empty when it is neither.
struct Payload {
  wire::PayloadKind kind = wire::PayloadKind::json;
  std::span<const std::byte> bytes;
  GBytesPtr text;  // keeps JSON text alive
};
std::optional<Payload> payload_of(JSCValue* value) {
  Payload payload;
  if (jsc_value_is_string(value)) {
    payload.text = string_bytes(value);
    payload.bytes = bytes_of(payload.text.get());
    return payload;
  }
  payload.kind = wire::PayloadKind::raw;
  gsize size = 0;
  const void* data = nullptr;
  if (jsc_value_is_array_buffer(value)) {
    data = jsc_value_array_buffer_get_data(value, &size);
  } else if (jsc_value_is_typed_array(value)) {
    gsize length = 0;
    data = jsc_value_typed_array_get_data(value, &length);
    size = jsc_value_typed_array_get_size(value);
  } else {
    return std::nullopt;
  }
  payload.bytes = {static_cast<const std::byte*>(data), data == nullptr ? 0 : size};
  return payload;
}

// Arena slots the page has to give back.
bool has_returns(const PageChannel& channel) noexcept { return !channel.releases.empty(); }

gboolean flush(gpointer data) noexcept;
gboolean flush_returns(gpointer data) noexcept;

// Runs `function` with `page` when the loop gets to it at `priority`; the
// page is held weakly meanwhile (page_of() reads it back).
void add_idle(gint priority, GSourceFunc function, WebKitWebPage* page) {
  g_idle_add_full(priority, function, new WeakRef<WebKitWebPage>(page),
                  [](gpointer weak) { delete static_cast<WeakRef<WebKitWebPage>*>(weak); });
}

// The page an idle source of add_idle() was added for; null once it went.
GObjectPtr<WebKitWebPage> page_of(gpointer data) {
  return static_cast<WeakRef<WebKitWebPage>*>(data)->get();
}

// Flushes once the current task ends, unless a flush is planned already.
void plan_flush(WebKitWebPage* page, PageChannel& channel) {
  if (channel.outbox.plan_flush()) add_idle(G_PRIORITY_DEFAULT, flush, page);
}

// Gives slots back once the page's main loop is idle, unless a
// call takes them first. The page's answers to the replies that freed them
// run as microtasks, which the engine runs after the current task, often
// after an idle source of default priority: given back at once, they left
// alone, one message more per reply for the host.
void plan_returns(WebKitWebPage* page, PageChannel& channel) {
  if (std::exchange(channel.returns_planned, true)) return;
  add_idle(G_PRIORITY_DEFAULT_IDLE, flush_returns, page);
}

// The replies to `calls` have come (null `name`: none will): settles them,
// sends again what the host had no room for, and whatever waited.
void take_replies(WebKitWebPage* page, PageChannel& channel, CallOutbox::Batch& calls,
                  const char* name, GVariant* params, GUnixFDList* fds) {
  channel.outbox.reply_came(calls);
  try {
    const trace::Span span("web", "settle");
    const auto again = settle_replies(channel, calls.ids, name, params, fds);
    if (!again.empty()) {
      CallOutbox::Batch resend;
      for (const auto i : again) {
        resend.calls.push_back(std::move(calls.calls[i]));
        resend.ids.push_back(calls.ids[i]);
        resend.sizes.push_back(calls.sizes[i]);
      }
      channel.outbox.send_again(std::move(resend));
    }
  } catch (const std::exception&) {
    // Out of memory while settling: the calls left pending are released
    // with the page.
  }
  // Calls that waited for room go now; slots copied out go back
  // without waiting for the page's next call.
  if (channel.outbox.can_send()) {
    plan_flush(page, channel);
  } else if (has_returns(channel)) {
    plan_returns(page, channel);
  }
}

void on_replies(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  const std::unique_ptr<InFlight> in_flight(static_cast<InFlight*>(data));
  GError* raw_error = nullptr;
  const GObjectPtr<WebKitUserMessage> reply(
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &raw_error));
  const GErrorPtr error(raw_error);
  const auto page = in_flight->page.get();
  if (!page) return;
  if (trace::enabled()) {
    trace::line("web", "round_trip", in_flight->sent_ms, trace::now_ms() - in_flight->sent_ms);
  }
  auto& channel = page_channel(page.get());
  // Answered: the host has seen this document's commit.
  if (reply && in_flight->document == channel.document) channel.lane_document = channel.document;
  if (!reply) {
    take_replies(page.get(), channel, in_flight->calls, nullptr, nullptr, nullptr);
    return;
  }
  take_replies(page.get(), channel, in_flight->calls, webkit_user_message_get_name(reply.get()),
               webkit_user_message_get_parameters(reply.get()),
               webkit_user_message_get_fd_list(reply.get()));
}

// The lane has ended: no reply comes by it, nor for its batches (the host
// ends a lane only with its page object or its web process).
void end_lane(WebKitWebPage* page, PageChannel& channel) {
  if (channel.lane_watch != 0) g_source_remove(std::exchange(channel.lane_watch, 0));
  channel.lane.reset();
  auto waiting = std::move(channel.on_lane);
  channel.on_lane.clear();
  for (auto& [batch, sent] : waiting) {
    take_replies(page, channel, sent.calls, nullptr, nullptr, nullptr);
  }
}

// Replies of `batch`, by the lane or by a user message naming it.
void take_lane_replies(WebKitWebPage* page, PageChannel& channel, std::uint64_t batch,
                       GVariant* params, GUnixFDList* fds) {
  const auto found = channel.on_lane.find(batch);
  if (found == channel.on_lane.end()) return;  // not ours, or answered
  LaneBatch sent = std::move(found->second);
  channel.on_lane.erase(found);
  if (trace::enabled()) {
    trace::line("web", "lane_round_trip", sent.sent_ms, trace::now_ms() - sent.sent_ms);
  }
  take_replies(page, channel, sent.calls, wire::kRepliesMessage, params, fds);
}

// Packets read per turn of the main loop at most.
constexpr int kPacketsPerTurn = 16;

gboolean on_lane_readable(gint /*fd*/, GIOCondition /*condition*/, gpointer data) noexcept {
  const auto page = page_of(data);
  if (!page) return G_SOURCE_REMOVE;
  auto& channel = page_channel(page.get());
  try {
    for (int i = 0; i < kPacketsPerTurn && channel.lane.valid(); ++i) {
      wire::LanePacket packet;
      switch (wire::read_lane_packet(channel.lane.get(), channel.lane_buffer, packet)) {
        case wire::LaneRead::none:
          return G_SOURCE_CONTINUE;
        case wire::LaneRead::closed:
        case wire::LaneRead::fault:
          // This source ends with the return.
          channel.lane_watch = 0;
          end_lane(page.get(), channel);
          return G_SOURCE_REMOVE;
        case wire::LaneRead::packet:
          break;
      }
      const GVariantPtr replies(g_variant_ref_sink(
          g_variant_new_from_bytes(G_VARIANT_TYPE(wire::kRepliesType), packet.body.get(), FALSE)));
      take_lane_replies(page.get(), channel, packet.batch, replies.get(), nullptr);
    }
  } catch (const std::exception&) {
    // Out of memory: the rest waits for the next turn.
  }
  return channel.lane.valid() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// The UI process's messages to the page: its lane, and replies for the
// lane that did not fit it.
gboolean on_view_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  const std::string_view name = webkit_user_message_get_name(message);
  auto& channel = page_channel(page);
  if (name == wire::kLaneMessage) {
    GUnixFDList* fds = webkit_user_message_get_fd_list(message);
    if (fds == nullptr || g_unix_fd_list_get_length(fds) < 1) return TRUE;
    wire::UniqueFd fd(g_unix_fd_list_get(fds, 0, nullptr));
    if (!fd.valid()) return TRUE;
    end_lane(page, channel);
    channel.lane = std::move(fd);
    // At the priority of the engine's own messages, as in the UI.
    channel.lane_watch = g_unix_fd_add_full(
        G_PRIORITY_HIGH_IDLE, channel.lane.get(),
        static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_lane_readable,
        new WeakRef<WebKitWebPage>(page),
        [](gpointer weak) { delete static_cast<WeakRef<WebKitWebPage>*>(weak); });
    return TRUE;
  }
  if (name == wire::kLaneRepliesMessage) {
    const auto replies = wire::decode_lane_replies(webkit_user_message_get_parameters(message));
    if (replies) {
      take_lane_replies(page, channel, replies->batch, replies->replies.get(),
                        webkit_user_message_get_fd_list(message));
    }
    return TRUE;
  }
  return FALSE;
}

// Sends the next message of gathered calls, with the slots to give back:
// by the lane when the document may use it and the message fits a packet,
// else as a user message.
void send_calls(WebKitWebPage* page, PageChannel& channel) {
  auto batch = channel.outbox.take();
  std::vector<GVariant*> calls;
  calls.reserve(batch.calls.size());
  for (const auto& call : batch.calls) calls.push_back(call.get());
  const wire::CallsHeader header{channel.arena_id, channel.unmappable_arena_id, channel.releases};
  const GVariantPtr params(g_variant_ref_sink(wire::encode_calls(header, calls)));
  // In the message now, whichever way it goes.
  channel.releases.clear();
  channel.unmappable_arena_id = 0;
  const double sent_ms = trace::enabled() ? trace::now_ms() : 0.0;
  if (channel.lane.valid() && channel.lane_document == channel.document) {
    const std::uint64_t number = ++channel.lane_batches;
    switch (wire::send_lane_packet(channel.lane.get(), number, params.get())) {
      case wire::LaneSend::sent:
        channel.on_lane.emplace(number, LaneBatch{std::move(batch), sent_ms});
        return;
      case wire::LaneSend::closed:
        end_lane(page, channel);
        break;
      case wire::LaneSend::no_room:
        break;
    }
  }
  auto in_flight = std::make_unique<InFlight>(
      InFlight{WeakRef<WebKitWebPage>(page), std::move(batch), sent_ms, channel.document});
  webkit_web_page_send_message_to_view(page,
                                       webkit_user_message_new(wire::kCallsMessage, params.get()),
                                       nullptr, on_replies, in_flight.release());
}

// Sends the calls gathered in the task that just ended, as far as the cap on
// calls in flight lets; with no call to send, a message of the slots to
// give back alone.
gboolean flush(gpointer data) noexcept {
  const auto page = page_of(data);
  if (!page) return G_SOURCE_REMOVE;
  auto& channel = page_channel(page.get());
  channel.outbox.flush_started();
  try {
    bool sent = false;
    while (channel.outbox.can_send()) {
      send_calls(page.get(), channel);
      sent = true;
    }
    if (!sent && has_returns(channel)) send_calls(page.get(), channel);
  } catch (const std::exception&) {
    // Out of memory: the calls not sent are released unsettled.
    for (const auto id : channel.outbox.drop_all()) channel.pending.take(id);
  }
  return G_SOURCE_REMOVE;
}

gboolean flush_returns(gpointer data) noexcept {
  const auto page = page_of(data);
  if (!page) return G_SOURCE_REMOVE;
  auto& channel = page_channel(page.get());
  channel.returns_planned = false;
  // A call took them, or one about to leave will.
  if (!has_returns(channel) || channel.outbox.flush_planned()) return G_SOURCE_REMOVE;
  try {
    send_calls(page.get(), channel);
  } catch (const std::exception&) {
    // Out of memory: they go with the next call.
  }
  return G_SOURCE_REMOVE;
}

void reject_now(JSCValue* reject, const char* reason) {
  JSCContext* context = jsc_value_get_context(reject);
  const GObjectPtr<JSCValue> value(jsc_value_new_string(context, reason));
  const GObjectPtr<JSCValue> ignored(
      jsc_value_function_call(reject, JSC_TYPE_VALUE, value.get(), G_TYPE_NONE));
}

// transport(name, key, payload, resolve, reject) -> whether the call left.
// `payload` is JSON text, or an ArrayBuffer / typed array of raw bytes.
gboolean transport_call(GPtrArray* args, gpointer data) noexcept {
  try {
    const auto& target = *static_cast<TransportTarget*>(data);
    if (args->len != 5) return FALSE;
    auto* name = static_cast<JSCValue*>(g_ptr_array_index(args, 0));
    auto* key = static_cast<JSCValue*>(g_ptr_array_index(args, 1));
    auto* payload_value = static_cast<JSCValue*>(g_ptr_array_index(args, 2));
    auto* resolve = static_cast<JSCValue*>(g_ptr_array_index(args, 3));
    auto* reject = static_cast<JSCValue*>(g_ptr_array_index(args, 4));
    if (!jsc_value_is_string(name) || !jsc_value_is_string(key) ||
        !jsc_value_is_function(resolve) || !jsc_value_is_function(reject)) {
      return FALSE;
    }
    const auto page = target.page.get();
    const auto frame = target.frame.get();
    if (!page || !frame) return FALSE;

    auto payload = payload_of(payload_value);
    if (!payload) return FALSE;
    const auto name_text = js_string_utf8(name);
    if (!name_text) return FALSE;
    const GBytesPtr key_bytes = string_bytes(key);
    // The address of the document that made the call, as the engine knows it.
    const char* document_url = webkit_frame_get_uri(frame.get());
    const std::string_view document = document_url != nullptr ? document_url : "";
    const wire::CallFields fields{
        std::as_bytes(std::span(name_text->data(), name_text->size())), bytes_of(key_bytes.get()),
        std::as_bytes(std::span(document.data(), document.size())), payload->kind, payload->bytes};
    // Refused here, with the field's reason: the host would take it for a
    // breach and end this process.
    if (const char* fault = wire::field_fault(fields)) {
      reject_now(reject, fault);
      return TRUE;
    }
    GVariantPtr call(g_variant_ref_sink(wire::encode_call(fields)));

    auto& channel = page_channel(page.get());
    const std::uint64_t id = channel.pending.add(PendingCall{retain(resolve), retain(reject)});
    switch (channel.outbox.add(std::move(call), fields.size(), id)) {
      case CallOutbox::Next::send_now:
        send_calls(page.get(), channel);
        break;
      case CallOutbox::Next::flush_later:
        add_idle(G_PRIORITY_DEFAULT, flush, page.get());
        break;
      case CallOutbox::Next::nothing:
        break;
    }
    return TRUE;
  } catch (const std::exception&) {
    return FALSE;
  }
}

}  // namespace

void expose_transport(WebKitWebPage* page, WebKitFrame* frame, WebKitScriptWorld* world) {
  if (!webkit_frame_is_main_frame(frame)) return;
  // A new document: its calls take the engine's way until one is answered.
  auto& channel = page_channel(page);
  ++channel.document;
  if (trace::enabled()) trace::line("web", "document", trace::now_ms(), 0.0);
  if (!std::exchange(channel.hears_view, true)) {
    connect_signal<&on_view_message>(page, "user-message-received", nullptr);
  }
  const GObjectPtr<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
  auto target = std::make_unique<TransportTarget>(
      TransportTarget{WeakRef<WebKitWebPage>(page), WeakRef<WebKitFrame>(frame)});
  const GObjectPtr<JSCValue> function(jsc_value_new_function_variadic(
      context.get(), wire::kTransportName, G_CALLBACK(transport_call), target.release(),
      [](gpointer data) { std::unique_ptr<TransportTarget>(static_cast<TransportTarget*>(data)); },
      G_TYPE_BOOLEAN));
  const GObjectPtr<JSCValue> global(jsc_context_get_global_object(context.get()));
  // Configurable, so the page library can remove the name once it holds it.
  jsc_value_object_define_property_data(global.get(), wire::kTransportName,
                                        JSC_VALUE_PROPERTY_CONFIGURABLE, function.get());
}

}  // namespace talmire::shell::gtk::extension
