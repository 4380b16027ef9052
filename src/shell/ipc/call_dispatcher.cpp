#include "shell/ipc/call_dispatcher.hpp"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "shell/core/json_text.hpp"
#include "shell/ipc/builtin_commands.hpp"
#include "shell/ipc/invoke_key.hpp"
#include "shell/ipc/lone_surrogates.hpp"

namespace talmire::shell::ipc {
namespace {

std::expected<Payload, std::string> parse_payload(std::variant<std::string, RawPayload> sent) {
  if (auto* raw = std::get_if<RawPayload>(&sent)) return Payload{std::move(*raw)};
  auto& text = std::get<std::string>(sent);
  mend_lone_surrogates(text);
  try {
    return Payload{JsonValue{nlohmann::json::parse(text)}};
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(json_fault_text(error.what()));
  }
}

// One entry of the table must admit both the web view's address and the
// calling document's address.
bool admitted(const acl::AccessTable* table, const IncomingCall& call) {
  if (table == nullptr) return false;
  const auto by_page = table->check(call.name, call.window_label, call.webview_label,
                                    acl::CallingContext::from_address(call.page_url));
  if (!by_page) return false;
  const auto by_document = table->check(call.name, call.window_label, call.webview_label,
                                        acl::CallingContext::from_address(call.document_url));
  if (!by_document) return false;
  return std::ranges::any_of(*by_page, [&](const acl::ResolvedEntry* entry) {
    return std::ranges::find(*by_document, entry) != by_document->end();
  });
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
  if (!admitted(table_.get(), call)) {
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
  Invoke invoke{call.name, std::move(*payload), std::move(responder)};
  const bool handled = handler_ && handler_(invoke);
  if (!handled && invoke.responder.pending()) {
    invoke.responder.error("Command " + invoke.name + " not found");
  }
}

}  // namespace talmire::shell::ipc
