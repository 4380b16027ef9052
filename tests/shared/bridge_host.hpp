#pragma once
// Stand-ins for the extension, for tests of the host's side:
// calls encoded as the web-process extension encodes them, from text, and
// one calls message delivered to handle_calls_message with what it sent
// back kept.

#include <glib.h>

#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/core/ipc_types.hpp"
#include "shell/platform/gtk/bridge/host/call_handling.hpp"
#include "shell/platform/gtk/bridge/wire/calls_message.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::test_support {

namespace gtk = shell::gtk;

// The bytes of `text`, borrowed.
inline std::span<const std::byte> bytes_of(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

// One call as a page sends it, every field as text.
struct TextCall {
  std::string_view name;
  std::string_view key;
  std::string_view document_url;
  gtk::wire::PayloadKind kind = gtk::wire::PayloadKind::json;
  std::string_view payload = "{}";
};

// A new floating kCallType value, through the production encoder.
inline GVariant* encode_call(const TextCall& call) {
  return gtk::wire::encode_call({bytes_of(call.name), bytes_of(call.key),
                                 bytes_of(call.document_url), call.kind, bytes_of(call.payload)});
}

// A new floating calls message of `calls` behind `header`.
inline GVariant* encode_calls(const gtk::wire::CallsHeader& header,
                              std::span<const TextCall> calls) {
  std::vector<GVariant*> encoded;
  encoded.reserve(calls.size());
  for (const auto& call : calls) encoded.push_back(encode_call(call));
  return gtk::wire::encode_calls(header, encoded);
}

// What handing one message to the host came to: the outcome, and every
// answers message it sent while it handled the message (the sinks of these
// tests answer at once, so a handled message has sent its one answer).
struct Delivered {
  gtk::CallsOutcome outcome = gtk::CallsOutcome::not_calls;
  std::vector<gtk::ReplyParts> sent;
};

// Hands `message` to the host's handling as the engine would, from `origin`,
// with `sink` as the shell.
inline Delivered deliver(GVariant* message, const gtk::CallOrigin& origin,
                         gtk::ReplyChannel& channel, const gtk::CallSink& sink) {
  Delivered delivered;
  delivered.outcome = gtk::handle_calls_message(
      gtk::wire::kCallsMessage, message, origin, channel, sink,
      [&delivered](gtk::ReplyParts parts) { delivered.sent.push_back(std::move(parts)); });
  return delivered;
}

}  // namespace talmire::test_support
