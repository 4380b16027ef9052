#include "shell/ipc/call_dispatcher.hpp"

#include <algorithm>
#include <cstdio>

#include "shell/ipc/builtin_commands.hpp"
#include "shell/ipc/invoke_key.hpp"

namespace talmire::shell::ipc {
namespace {

// The JSON reader's message without its exception-id prefix
// ("[json.exception.parse_error.101] ").
std::string reader_message(const nlohmann::json::exception& error) {
  std::string_view text = error.what();
  if (text.starts_with('[')) {
    if (const std::size_t end = text.find("] "); end != std::string_view::npos) {
      text.remove_prefix(end + 2);
    }
  }
  return std::string(text);
}

std::expected<Payload, std::string> parse_payload(std::variant<std::string, RawPayload> sent) {
  if (auto* raw = std::get_if<RawPayload>(&sent)) return Payload{std::move(*raw)};
  try {
    return Payload{nlohmann::json::parse(std::get<std::string>(sent))};
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(reader_message(error));
  }
}

// Both the web view's address and the calling document's address must pass;
// the entries that admitted both go with the call.
std::optional<acl::EntryList> admit(const acl::AccessTable* table, const IncomingCall& call) {
  if (table == nullptr) return std::nullopt;
  auto by_page = table->check(call.name, call.window_label, call.webview_label,
                              acl::CallingContext::from_address(call.page_url));
  if (!by_page) return std::nullopt;
  const auto by_document = table->check(call.name, call.window_label, call.webview_label,
                                        acl::CallingContext::from_address(call.document_url));
  if (!by_document) return std::nullopt;
  std::erase_if(*by_page, [&](const ResolvedEntry* entry) {
    return std::ranges::find(*by_document, entry) == by_document->end();
  });
  if (by_page->empty()) return std::nullopt;
  return std::move(*by_page);
}

}  // namespace

CallDispatcher::CallDispatcher(std::shared_ptr<const acl::AccessTable> table, std::string key,
                               CommandHandler handler, ExitRequester& exit)
    : table_(std::move(table)), key_(std::move(key)), handler_(std::move(handler)), exit_(&exit) {}

void CallDispatcher::handle(IncomingCall call, Responder responder) {
  if (!key_matches(key_, call.key)) {
    std::fputs("talmire: dropped a page call that did not carry this run's key\n", stderr);
    return;
  }
  auto entries = admit(table_.get(), call);
  if (!entries) {
    responder.error("Command " + call.name + " not allowed by ACL");
    return;
  }
  auto payload = parse_payload(std::move(call.payload));
  if (!payload) {
    responder.error(std::move(payload.error()));
    return;
  }
  std::string_view group;
  std::string_view command;
  if (split_builtin_name(call.name, group, command)) {
    if (!run_builtin_command(group, command, *payload, responder, *exit_)) {
      responder.error("Command " + call.name + " not found");
    }
    return;
  }
  Invoke invoke{call.name, std::move(*payload), std::move(responder), std::move(*entries)};
  const bool handled = handler_ && handler_(invoke);
  if (!handled && invoke.responder.pending()) {
    invoke.responder.error("Command " + invoke.name + " not found");
  }
}

}  // namespace talmire::shell::ipc
