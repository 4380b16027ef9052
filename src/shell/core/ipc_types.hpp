#pragma once
// The vocabulary of page calls shared by the shell core, its platform
// backends and the program's command handler: payloads, replies, the
// responder that answers a call once, and the handler signature.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/core/json_value.hpp"
#include "shell/core/owned_bytes.hpp"
#include "shell/core/unique_function.hpp"

namespace talmire::shell {

// What a call carries: a JSON value, or raw bytes sent by the page.
struct RawPayload {
  OwnedBytes bytes;
};
using Payload = std::variant<JsonValue, RawPayload>;

// A JSON reply: the page's call succeeds with the parsed value of its text:
// `constant` when set (text that lives as long as the process, made once by
// the program, so that answering with it copies nothing), else `text`.
struct JsonReply {
  std::string text;
  std::string_view constant = {};

  [[nodiscard]] std::string_view view() const noexcept {
    return constant.data() != nullptr ? constant : std::string_view(text);
  }
};
// A raw reply: the page's call succeeds with an ArrayBuffer of these bytes.
struct RawReply {
  OwnedBytes bytes;
};
// An error reply: the page's call fails with `message` as its reason (the
// transport writes it as one JSON string).
struct ErrorReply {
  std::string message;
};
using Reply = std::variant<JsonReply, RawReply, ErrorReply>;

// Whether the page that made a call can still take its answer. The
// transport ends it when the page goes (a new document, a closed view, an
// ended web process); read from any thread.
class PageLifetime {
 public:
  void end() noexcept { ended_.store(true, std::memory_order_release); }
  [[nodiscard]] bool ended() const noexcept { return ended_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> ended_{false};
};

// Answers one call exactly once. Moving it moves the duty to answer; a
// responder dropped unanswered answers nothing (the transport forgets it).
// It also hands out the buffer a raw reply is made in: the transport's
// allocator, so that the bytes are produced where they will travel, or the
// heap when the transport brings none.
class Responder {
 public:
  using Sink = UniqueFunction<void(Reply)>;

  Responder() = default;
  explicit Responder(Sink sink, ByteAllocator allocator = {},
                     std::shared_ptr<const PageLifetime> page = {})
      : sink_(std::move(sink)), allocator_(std::move(allocator)), page_(std::move(page)) {}
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&&) noexcept = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder() = default;

  // Answers; the sink and the allocator are let go here, whatever becomes
  // of this object.
  void respond(Reply reply) {
    if (sink_) {
      auto sink = std::move(sink_);
      sink_ = nullptr;
      allocator_ = nullptr;
      sink(std::move(reply));
    }
  }
  void json(std::string text) { respond(JsonReply{std::move(text)}); }
  // `text` must stay valid until the process ends: it is not copied.
  void json_constant(std::string_view text) { respond(JsonReply{{}, text}); }
  void raw(OwnedBytes bytes) { respond(RawReply{std::move(bytes)}); }
  void error(std::string message) { respond(ErrorReply{std::move(message)}); }
  [[nodiscard]] bool pending() const noexcept { return static_cast<bool>(sink_); }
  // Pending, and its page is still there to take the answer.
  [[nodiscard]] bool wanted() const noexcept { return pending() && !(page_ && page_->ended()); }
  [[nodiscard]] const std::shared_ptr<const PageLifetime>& page() const noexcept { return page_; }

  // Makes the buffer of this call's raw reply (see ByteAllocator).
  [[nodiscard]] ByteAllocator allocator() const {
    return allocator_ ? allocator_ : ByteAllocator(OwnedBytes::heap);
  }

 private:
  Sink sink_;
  ByteAllocator allocator_;
  std::shared_ptr<const PageLifetime> page_;  // none: always wanted while pending
};

// An admitted call as the program's command handler sees it.
struct Invoke {
  std::string name;
  Payload payload;
  Responder responder;
};

// Returns true when it answered the call; false leaves the answer to the
// shell ("Command {name} not found").
using CommandHandler = std::function<bool(Invoke&)>;

// What running an admitted call will cost, as the program can tell before it
// runs from its own data and the call's arguments alone: about how many
// bytes its handler will produce or go through. Nothing when it cannot tell,
// or when the cost is not bounded by the program's own data. The shell runs
// a call whose cost is known and small where it arrives (the UI's main
// thread) instead of handing it to a worker: two thread wake-ups cost more
// than such a call. Called on the main thread: it must itself cost next to
// nothing, and never wait.
using CommandCost =
    std::function<std::optional<std::size_t>(std::string_view name, const Payload& payload)>;

// Where a call came from, as the platform observed it.
struct IncomingCall {
  std::string name;  // command name exactly as sent
  // The payload as sent: JSON text (parsed only once the call is admitted)
  // or raw bytes.
  std::variant<std::string, RawPayload> payload;
  std::string key;  // the key the page script stamped on the call
  std::string window_label;
  std::string webview_label;
  // The web view's committed address (from the UI process), and the address
  // of the document that made the call (as the transport reports it). Both
  // must satisfy the access rule.
  std::string page_url;
  std::string document_url;
  // Calls that arrived together (one message of the transport) share it;
  // 0: a call that arrived alone.
  std::uint64_t batch = 0;
};

}  // namespace talmire::shell
