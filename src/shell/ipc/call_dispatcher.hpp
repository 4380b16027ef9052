#pragma once
// Handles one page call in the shell core: key check, calling context,
// access check, dispatch to a built-in group or the program's command
// handler, and the reply.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "shell/acl/access_table.hpp"
#include "shell/core/ipc_types.hpp"
#include "shell/ipc/handler_threads.hpp"

namespace talmire::shell::ipc {

// Hands a request to end the application to the event loop.
class ExitRequester {
 public:
  virtual ~ExitRequester() = default;
  virtual void request_exit(int code) = 0;
};

// Lives on the main thread. The key check, the access check, the shell's
// own commands and every answer happen there; only the program's command
// handler runs on `threads` when given.
class CallDispatcher {
 public:
  CallDispatcher(std::shared_ptr<const acl::AccessTable> table, std::string key,
                 CommandHandler handler, ExitRequester& exit, HandlerThreads* threads = nullptr);
  CallDispatcher(const CallDispatcher&) = delete;
  CallDispatcher& operator=(const CallDispatcher&) = delete;
  // `threads` must be stopped before: its work refers to this dispatcher.
  ~CallDispatcher();

  // A call with a wrong key is dropped unanswered (one line on stderr);
  // every other call is answered through `responder`, on this thread. Once
  // the exit command has been answered, no call of the program's handler
  // starts any more: those that wait are dropped unanswered.
  void handle(IncomingCall call, Responder responder);
  // The exit was prevented: the program's calls are taken again (on this
  // thread from now on).
  void resume() noexcept { ending_ = false; }

 private:
  class ExitGate final : public ExitRequester {
   public:
    explicit ExitGate(CallDispatcher& owner) : owner_(&owner) {}
    void request_exit(int code) override;

   private:
    CallDispatcher* owner_;
  };
  class WorkerCall;

  // On a worker, or here when there are none or the call is alone.
  void run_handler(Invoke invoke, bool alone);
  // On this thread: the answer of the call parked as `ticket`, or nothing.
  void settle(std::uint64_t ticket, std::optional<Reply> reply);

  std::shared_ptr<const acl::AccessTable> table_;
  std::string key_;
  CommandHandler handler_;
  ExitRequester* exit_;
  ExitGate exit_gate_{*this};
  HandlerThreads* threads_;
  bool ending_ = false;
  // The responders of calls on workers, kept here so that every answer is
  // given, and every unanswered one dropped, on this thread.
  std::unordered_map<std::uint64_t, Responder> parked_;
  std::uint64_t next_ticket_ = 1;
};

}  // namespace talmire::shell::ipc
