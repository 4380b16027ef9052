#include "shell/platform/gtk/bridge/web_extension/settle_reply.hpp"

#include <cstring>
#include <span>
#include <string>

#include "shell/core/trace.hpp"
#include "shell/platform/gtk/bridge/wire/replies_message.hpp"

namespace talmire::shell::gtk::extension {
namespace {

using Entry = wire::ReplyEntry;

void call_with(JSCValue* function, JSCValue* argument) {
  const GObjectPtr<JSCValue> ignored(
      jsc_value_function_call(function, JSC_TYPE_VALUE, argument, G_TYPE_NONE));
}

void reject_with(const PendingCall& call, const char* reason) {
  JSCContext* context = jsc_value_get_context(call.reject.get());
  const GObjectPtr<JSCValue> value(jsc_value_new_string(context, reason));
  call_with(call.reject.get(), value.get());
}

// A value parsed from JSON text by the engine itself (page overrides of
// JSON.parse do not apply); null when the text does not parse.
GObjectPtr<JSCValue> parse_json(JSCContext* context, std::span<const std::byte> text) {
  const std::string nul_terminated(reinterpret_cast<const char*>(text.data()), text.size());
  if (nul_terminated.find('\0') != std::string::npos) return nullptr;
  GObjectPtr<JSCValue> value(jsc_value_new_from_json(context, nul_terminated.c_str()));
  if (jsc_context_get_exception(context) != nullptr) {
    jsc_context_clear_exception(context);
    return nullptr;
  }
  return value;
}

// An ArrayBuffer allocated by the engine, holding a copy of `bytes`; null
// when the engine cannot allocate it.
GObjectPtr<JSCValue> array_buffer_of(JSCContext* context, std::span<const std::byte> bytes) {
  GObjectPtr<JSCValue> view;
  {
    // The engine's own allocation (it zero-fills); apart from the copy,
    // since fresh engine memory is what a first read pays for most.
    const trace::Span span("web", "engine_alloc");
    view.reset(jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, bytes.size()));
  }
  if (jsc_context_get_exception(context) != nullptr) jsc_context_clear_exception(context);
  if (!view || !jsc_value_is_typed_array(view.get()) ||
      jsc_value_typed_array_get_size(view.get()) != bytes.size()) {
    return nullptr;
  }
  if (!bytes.empty()) {
    gsize length = 0;
    void* target = jsc_value_typed_array_get_data(view.get(), &length);
    if (target == nullptr) return nullptr;
    std::memcpy(target, bytes.data(), bytes.size());
  }
  return GObjectPtr<JSCValue>(jsc_value_typed_array_get_buffer(view.get()));
}

void resolve_with_bytes(const PendingCall& call, std::span<const std::byte> bytes) {
  JSCContext* context = jsc_value_get_context(call.resolve.get());
  GObjectPtr<JSCValue> buffer;
  {
    const trace::Span span("web", "array_buffer");
    buffer = array_buffer_of(context, bytes);
  }
  if (!buffer) {
    reject_with(call, wire::kReplyNoMemory);
    return;
  }
  const trace::Span span("web", "resolve");
  call_with(call.resolve.get(), buffer.get());
}

void settle_json(const PendingCall& call, std::span<const std::byte> text, bool ok) {
  JSCContext* context = jsc_value_get_context(call.resolve.get());
  const auto value = parse_json(context, text);
  if (!value) {
    reject_with(call, wire::kReplyMalformed);
    return;
  }
  call_with(ok ? call.resolve.get() : call.reject.get(), value.get());
}

class Settler {
 public:
  Settler(PageChannel& channel, GUnixFDList* fds) : channel_(&channel), fds_(fds) {}

  // Maps the arena the reply names, if the page does not map it yet.
  void take_arena(std::uint64_t arena_id, std::int32_t fd_index) {
    if (arena_id == 0 || arena_id == channel_->arena_id || fd_index < 0) return;
    const trace::Span span("web", "arena_map");
    auto arena = SharedView::map_arena(fds_, fd_index);
    if (!arena) {
      // Said with the next message; the host then stops using it.
      channel_->unmappable_arena_id = arena_id;
      return;
    }
    channel_->arena = std::move(arena);
    channel_->arena_id = arena_id;
    channel_->releases.clear();  // slots of the old arena went with it
  }

  void settle(const PendingCall& call, const Entry& entry, std::uint64_t arena_id) {
    switch (entry.kind) {
      case wire::ReplyKind::json:
        settle_json(call, entry.bytes, true);
        return;
      case wire::ReplyKind::error:
        settle_json(call, entry.bytes, false);
        return;
      case wire::ReplyKind::raw:
        resolve_with_bytes(call, entry.bytes);
        return;
      case wire::ReplyKind::raw_file: {
        const auto file =
            SharedView::map_reply_file(fds_, static_cast<std::int32_t>(entry.a), entry.b);
        if (!file) {
          reject_with(call, wire::kReplyUnmappable);
          return;
        }
        resolve_with_bytes(call, file->bytes());
        return;
      }
      case wire::ReplyKind::raw_arena: {
        const auto bytes = arena_id == channel_->arena_id && channel_->arena
                               ? channel_->arena->slice(entry.a, entry.b)
                               : std::nullopt;
        if (!bytes) {
          reject_with(call, wire::kReplyUnmappable);
          return;
        }
        resolve_with_bytes(call, *bytes);
        return;
      }
      case wire::ReplyKind::none:
        return;  // dropped by the host: released unsettled
      case wire::ReplyKind::again:
        break;  // sent again by the caller, never settled here
    }
    reject_with(call, wire::kReplyMalformed);
  }

  // The slot goes back whether or not its call still waited (a reply file
  // closes with the message: every descriptor of it does).
  void give_back(const Entry& entry, std::uint64_t arena_id) {
    if (entry.kind == wire::ReplyKind::raw_arena && arena_id == channel_->arena_id &&
        channel_->arena && channel_->arena->slice(entry.a, entry.b)) {
      channel_->releases.push_back(entry.a);
    }
  }

 private:
  PageChannel* channel_;
  GUnixFDList* fds_;  // null when the reply has none
};

}  // namespace

std::vector<std::size_t> settle_replies(PageChannel& channel, const std::vector<std::uint64_t>& ids,
                                        WebKitUserMessage* reply) {
  if (reply == nullptr) return settle_replies(channel, ids, nullptr, nullptr, nullptr);
  return settle_replies(channel, ids, webkit_user_message_get_name(reply),
                        webkit_user_message_get_parameters(reply),
                        webkit_user_message_get_fd_list(reply));
}

std::vector<std::size_t> settle_replies(PageChannel& channel, const std::vector<std::uint64_t>& ids,
                                        const char* name, GVariant* params, GUnixFDList* fds) {
  std::vector<std::size_t> again;
  std::vector<std::optional<PendingCall>> calls;
  calls.reserve(ids.size());
  for (const auto id : ids) calls.push_back(channel.pending.take(id));
  // No reply at all: none will come.
  if (name == nullptr) {
    for (const auto& call : calls) {
      if (call) reject_with(*call, wire::kReplyNeverCame);
    }
    return again;
  }

  const auto replies = wire::decode_replies(name, params);
  if (!replies || replies->size() != ids.size()) {
    for (const auto& call : calls) {
      if (call) reject_with(*call, wire::kReplyMalformed);
    }
    return again;
  }
  Settler settler(channel, fds);
  settler.take_arena(replies->arena_id, replies->arena_fd_index);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const Entry entry = replies->at(i);
    if (entry.kind == wire::ReplyKind::again) {
      if (calls[i]) {
        channel.pending.put_back(ids[i], std::move(*calls[i]));
        again.push_back(i);
      }
      continue;
    }
    if (calls[i]) settler.settle(*calls[i], entry, replies->arena_id);
    settler.give_back(entry, replies->arena_id);
  }
  return again;
}

}  // namespace talmire::shell::gtk::extension
