#include "shell/ipc/call_dispatcher.hpp"

#include <algorithm>
#include <expected>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "shell/core/in_place.hpp"
#include "shell/core/json_text.hpp"
#include "shell/core/trace.hpp"
#include "shell/core/warning.hpp"
#include "shell/ipc/builtin_commands.hpp"
#include "shell/ipc/invoke_key.hpp"
#include "shell/ipc/lone_surrogates.hpp"

namespace talmire::shell::ipc {
namespace {

// What the reader would be asked to build from the JSON text `text`: how
// deeply arrays and objects nest (past `depth_limit` the pass stops), and
// an upper bound on the values and member names it holds (one more than
// the separators and openings outside strings). One pass, no allocation,
// so that the reader never recurses deeper or builds more than the limits.
struct JsonShape {
  bool too_deep = false;
  std::size_t values = 1;
};
JsonShape json_shape(std::string_view text, std::size_t depth_limit) noexcept {
  JsonShape shape;
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      ++shape.values;
      if (++depth > depth_limit) {
        shape.too_deep = true;
        return shape;
      }
    } else if (c == ',' || c == ':') {
      ++shape.values;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return shape;
}

std::expected<Payload, std::string> parse_payload(std::variant<std::string, RawPayload> sent) {
  if (auto* raw = std::get_if<RawPayload>(&sent)) return Payload{std::move(*raw)};
  auto& text = std::get<std::string>(sent);
  if (text.size() > kMaxPayloadBytes) return std::unexpected(kPayloadTooLarge);
  const JsonShape shape = json_shape(text, kMaxPayloadDepth);
  if (shape.too_deep) return std::unexpected(kPayloadTooDeep);
  if (shape.values > kMaxPayloadValues) return std::unexpected(kPayloadTooManyValues);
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

bool is_builtin(std::string_view name) {
  std::string_view group;
  std::string_view command;
  return split_builtin_name(name, group, command);
}

}  // namespace

std::string shown_name(std::string_view name) {
  if (name.size() <= kShownNameBytes) return std::string(name);
  return std::string(name.substr(0, kShownNameBytes)) + "...";
}

// An admitted call: its payload is read, then the program's handler runs
// (on a worker), or the shell's own command (on the main thread).
class CallDispatcher::WorkerCall {
 public:
  WorkerCall(CallDispatcher& owner, IncomingCall call, Responder responder, bool builtin)
      : owner_(&owner),
        name_(std::move(call.name)),
        payload_(std::move(call.payload)),
        responder_(std::move(responder)),
        builtin_(builtin) {}
  WorkerCall(const WorkerCall&) = delete;
  WorkerCall& operator=(const WorkerCall&) = delete;

  [[nodiscard]] const PageLifetime* page() const noexcept { return responder_.page().get(); }
  [[nodiscard]] bool wanted() const noexcept { return responder_.wanted(); }
  [[nodiscard]] std::size_t payload_size() const noexcept {
    const auto* text = std::get_if<std::string>(&payload_);
    return text != nullptr ? text->size() : std::get<RawPayload>(payload_).bytes.view().size();
  }
  [[nodiscard]] const std::string& name() const noexcept { return name_; }
  // Reads the payload now, on the main thread, when it is JSON text of at
  // most kMainThreadPayloadBytes: its value, or its fault; else nothing.
  const std::expected<Payload, std::string>* read_small_payload() {
    if (!read_) {
      const auto* text = std::get_if<std::string>(&payload_);
      if (text == nullptr || text->size() > kMainThreadPayloadBytes) return nullptr;
      read_.emplace(parse_payload(std::move(payload_)));
    }
    return &*read_;
  }
  // Runs here, on the main thread.
  void run_here() {
    on_main_ = true;
    (*this)();
  }
  // No worker will ever run it.
  void refuse() { responder_.error("Command " + shown_name(name_) + " could not run"); }

  void operator()() {
    // A page's payload is read and its command run on a worker, unless it
    // is one of the shell's own with a payload of a few bytes, or a call
    // the program says costs next to nothing.
    if (owner_->threads_ != nullptr && !on_main_) TALMIRE_REQUIRE_OFF_MAIN_THREAD();
    if (!responder_.wanted()) return;  // its page went: nothing runs
    auto payload = [&] {
      if (read_) return std::move(*read_);
      const trace::Span span("ui", "parse");
      return parse_payload(std::move(payload_));
    }();
    if (!payload) {
      responder_.error(std::move(payload.error()));
      return;
    }
    if (builtin_) {
      // The exit's state belongs to the main thread: a worker never reads
      // it, and never runs the shell's commands.
      if (owner_->threads_ == nullptr || on_main_) {
        run_builtin(*owner_, name_, *payload, responder_);
        return;
      }
      // The shell's own commands act on the main loop: they run there.
      auto* owner = owner_;
      static_cast<void>(
          owner_->threads_->to_main([owner, name = std::move(name_), payload = std::move(*payload),
                                     responder = std::move(responder_)]() mutable {
            run_builtin(*owner, name, payload, responder);
          }));
      return;
    }
    const trace::Span span("ui", "handler");
    Invoke invoke{std::move(name_), std::move(*payload), std::move(responder_)};
    const bool handled = owner_->handler_ && owner_->handler_(invoke);
    if (!handled && invoke.responder.pending()) {
      invoke.responder.error("Command " + shown_name(invoke.name) + " not found");
    }
  }

 private:
  static void run_builtin(CallDispatcher& owner, const std::string& name, const Payload& payload,
                          Responder& responder) {
    std::string_view group;
    std::string_view command;
    if (!split_builtin_name(name, group, command) ||
        !run_builtin_command(group, command, payload, responder, owner.exit_gate_)) {
      responder.error("Command " + shown_name(name) + " not found");
    }
  }

  CallDispatcher* owner_;
  std::string name_;
  std::variant<std::string, RawPayload> payload_;
  std::optional<std::expected<Payload, std::string>> read_;  // read on the main thread
  Responder responder_;
  bool builtin_;
  bool on_main_ = false;
};

void CallDispatcher::ExitGate::request_exit(int code) {
  TALMIRE_REQUIRE_MAIN_THREAD();
  // Nothing of the program's runs after the exit's answer.
  owner_->ending_ = true;
  owner_->waiting_.clear();
  owner_->waiting_count_.store(0);
  if (owner_->threads_ != nullptr) owner_->threads_->stop();
  trace::line("ui", "exit_request", trace::now_ms(), 0.0);
  owner_->exit_->request_exit(code);
}

CallDispatcher::CallDispatcher(std::shared_ptr<const acl::AccessTable> table, std::string key,
                               CommandHandler handler, ExitRequester& exit, HandlerThreads* threads,
                               CommandCost cost)
    : table_(std::move(table)),
      key_(std::move(key)),
      handler_(std::move(handler)),
      cost_(std::move(cost)),
      exit_(&exit),
      threads_(threads) {}

CallDispatcher::~CallDispatcher() = default;

void CallDispatcher::note_wrong_key() {
  ++wrong_keys_;
  ++wrong_keys_unsaid_;
  // A page may send any number: at most one line a second.
  const auto now = now_();
  if (wrong_keys_ != 1 && now - wrong_key_said_ < std::chrono::seconds(1)) return;
  warn(Warning::wrong_key_calls_dropped, "", static_cast<long long>(wrong_keys_unsaid_),
       " page call(s) did not carry this run's key");
  wrong_keys_unsaid_ = 0;
  wrong_key_said_ = now;
}

void CallDispatcher::handle(IncomingCall call, Responder responder) {
  TALMIRE_REQUIRE_MAIN_THREAD();
  if (!key_matches(key_, call.key)) {
    note_wrong_key();
    return;
  }
  if (!admitted(table_.get(), call)) {
    responder.error("Command " + shown_name(call.name) + " not allowed by ACL");
    return;
  }
  const bool builtin = is_builtin(call.name);
  if (ending_ && !builtin) return;
  const std::uint64_t batch = call.batch;
  auto work = std::make_unique<WorkerCall>(*this, std::move(call), std::move(responder), builtin);
  // Without workers (tests), a shell command with a payload of a few
  // bytes (the exit's code: it acts on the loop, and must reach it even
  // when the loop takes no more posts), or once the workers stopped for the
  // exit: here. So is a call of the program's that costs next to nothing.
  if (threads_ == nullptr || ending_ ||
      (builtin && work->payload_size() <= kMainThreadPayloadBytes)) {
    work->run_here();
    return;
  }
  if (!builtin && runs_in_place(*work, batch)) {
    const InPlace in_place;
    work->run_here();
    return;
  }
  start(std::move(work));
}

bool CallDispatcher::runs_in_place(WorkerCall& call, std::uint64_t batch) {
  TALMIRE_REQUIRE_MAIN_THREAD();
  // Calls of one page keep their order: behind those that wait.
  if (!cost_ || waiting_.contains(call.page()) || !call.wanted()) return false;
  const auto* read = call.read_small_payload();
  if (read == nullptr) return false;
  if (!*read) return true;  // its fault is answered here, as cheaply
  const auto cost = cost_(call.name(), **read);
  if (!cost || *cost > kInPlaceCallBytes) return false;
  if (batch == 0 || batch != in_place_batch_) {
    in_place_batch_ = batch;
    in_place_left_ = kInPlaceBatchBytes;
  }
  if (*cost > in_place_left_) return false;
  in_place_left_ -= *cost;
  return true;
}

bool CallDispatcher::try_run(std::unique_ptr<WorkerCall>& call) {
  // Refused work comes back untouched: the call is taken back out of it.
  auto box = std::make_shared<std::unique_ptr<WorkerCall>>(std::move(call));
  ++on_workers_;
  UniqueFunction<void()> work = [this, box, submitted = trace::enabled() ? trace::now_ms() : 0.0] {
    if (trace::enabled())
      trace::line("ui", "to_worker_wait", submitted, trace::now_ms() - submitted);
    const auto held = std::move(*box);
    (*held)();
    finished();
  };
  if (threads_->run(work)) return true;
  --on_workers_;
  call = std::move(*box);
  return false;
}

void CallDispatcher::start(std::unique_ptr<WorkerCall> call) {
  TALMIRE_REQUIRE_MAIN_THREAD();
  const PageLifetime* page = call->page();
  // Calls of one page keep their order: behind those that wait.
  if (!waiting_.contains(page) && try_run(call)) return;
  waiting_[page].push_back(std::move(call));
  ++waiting_count_;
  // A worker that finishes sees it waiting and hands it on; with none on
  // the way, that is this thread's turn.
  if (on_workers_.load() == 0) drain();
}

void CallDispatcher::finished() noexcept {
  --on_workers_;
  if (waiting_count_.load() == 0 || drain_posted_.exchange(true)) return;
  static_cast<void>(threads_->to_main([this] {
    drain_posted_.store(false);
    drain();
  }));
}

void CallDispatcher::drain() {
  TALMIRE_REQUIRE_MAIN_THREAD();
  // Round robin over the pages, one call each per turn. A drain stops when
  // no worker takes more (mostly after one call: one finished, one place
  // free), so the next one goes on with the page after the last one served,
  // not with the first page again.
  while (!waiting_.empty()) {
    auto queue = waiting_.lower_bound(next_page_);
    if (queue == waiting_.end()) queue = waiting_.begin();
    auto& calls = queue->second;
    if (calls.front()->wanted() && !try_run(calls.front())) {
      // Every worker busy: the next one that finishes drains. With none
      // running, no worker takes anything (none started, or stopped).
      if (on_workers_.load() == 0) refuse_waiting();
      return;
    }
    calls.pop_front();
    --waiting_count_;
    const auto next = std::next(queue);
    next_page_ = next == waiting_.end() ? nullptr : next->first;
    if (calls.empty()) waiting_.erase(queue);
  }
}

void CallDispatcher::refuse_waiting() {
  TALMIRE_REQUIRE_MAIN_THREAD();
  auto waiting = std::move(waiting_);
  waiting_.clear();
  waiting_count_.store(0);
  for (auto& [page, calls] : waiting) {
    for (auto& call : calls) call->refuse();
  }
}

}  // namespace talmire::shell::ipc
