#include "shell/ipc/call_dispatcher.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "shell/core/json_text.hpp"
#include "shell/core/trace.hpp"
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

// The ticket of a call that runs where it arrived, with its own responder.
constexpr std::uint64_t kNotParked = 0;

// A call of the program's handler, run on a worker or here. Dropped
// unanswered on its way through a worker (unrun, or its page gone), it has
// the main thread forget its parked responder.
class CallDispatcher::WorkerCall {
 public:
  WorkerCall(CallDispatcher& owner, std::uint64_t ticket, Invoke invoke)
      : owner_(&owner), ticket_(ticket), invoke_(std::move(invoke)) {}
  WorkerCall(WorkerCall&& other) noexcept
      : owner_(std::exchange(other.owner_, nullptr)),
        ticket_(other.ticket_),
        invoke_(std::move(other.invoke_)) {}
  WorkerCall(const WorkerCall&) = delete;
  WorkerCall& operator=(const WorkerCall&) = delete;
  WorkerCall& operator=(WorkerCall&&) = delete;
  ~WorkerCall() {
    // Run here with its own responder: nothing parked to forget.
    if (owner_ == nullptr || ticket_ == kNotParked || !invoke_.responder.pending()) return;
    auto* owner = owner_;
    const auto ticket = ticket_;
    static_cast<void>(owner->threads_->to_main([owner, ticket] { owner->settle(ticket, {}); }));
  }

  void operator()() {
    if (!invoke_.responder.wanted()) return;  // its page went: nothing runs
    const trace::Span span("ui", "handler");
    const bool handled = owner_->handler_ && owner_->handler_(invoke_);
    if (!handled && invoke_.responder.pending()) {
      invoke_.responder.error("Command " + invoke_.name + " not found");
    }
  }

 private:
  CallDispatcher* owner_;
  std::uint64_t ticket_;
  Invoke invoke_;
};

void CallDispatcher::ExitGate::request_exit(int code) {
  // Nothing of the program's runs after the exit's answer.
  owner_->ending_ = true;
  if (owner_->threads_ != nullptr) owner_->threads_->stop();
  trace::line("ui", "exit_request", trace::now_ms(), 0.0);
  owner_->exit_->request_exit(code);
}

CallDispatcher::CallDispatcher(std::shared_ptr<const acl::AccessTable> table, std::string key,
                               CommandHandler handler, ExitRequester& exit, HandlerThreads* threads)
    : table_(std::move(table)),
      key_(std::move(key)),
      handler_(std::move(handler)),
      exit_(&exit),
      threads_(threads) {}

CallDispatcher::~CallDispatcher() = default;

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
    if (!run_builtin_command(group, command, *payload, responder, exit_gate_)) {
      responder.error("Command " + call.name + " not found");
    }
    return;
  }
  if (ending_) return;
  run_handler(Invoke{call.name, std::move(*payload), std::move(responder)}, call.alone);
}

void CallDispatcher::run_handler(Invoke invoke, bool alone) {
  if (threads_ == nullptr || alone) {
    WorkerCall here(*this, kNotParked, std::move(invoke));
    here();
    return;
  }
  // The worker answers through a stand-in; the real responder stays here.
  const std::uint64_t ticket = next_ticket_++;
  ByteAllocator allocator = invoke.responder.allocator();
  auto page = invoke.responder.page();
  parked_.emplace(ticket, std::move(invoke.responder));
  invoke.responder = Responder(
      [this, ticket](Reply reply) {
        static_cast<void>(threads_->to_main([this, ticket, reply = std::move(reply)]() mutable {
          settle(ticket, std::move(reply));
        }));
      },
      std::move(allocator), std::move(page));
  UniqueFunction<void()> work = WorkerCall(*this, ticket, std::move(invoke));
  // No worker takes it (all busy, or stopped): it runs here.
  if (!threads_->run(work)) work();
}

void CallDispatcher::settle(std::uint64_t ticket, std::optional<Reply> reply) {
  const auto parked = parked_.find(ticket);
  if (parked == parked_.end()) return;
  Responder responder = std::move(parked->second);
  parked_.erase(parked);
  if (reply) responder.respond(std::move(*reply));
}

}  // namespace talmire::shell::ipc
