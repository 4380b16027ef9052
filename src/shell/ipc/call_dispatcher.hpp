#pragma once
// Handles one page call in the shell core: key check, calling context,
// access check, dispatch to a built-in group or the program's command
// handler, and the reply.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shell/acl/access_table.hpp"
#include "shell/core/ipc_types.hpp"
#include "shell/core/thread_check.hpp"
#include "shell/ipc/call_limits.hpp"
#include "shell/ipc/handler_threads.hpp"

namespace talmire::shell::ipc {

// The shell's own commands (the exit: a code) are read on the main thread
// up to this payload size; larger ones on a worker. So are the program's
// calls that may run in place (below).
inline constexpr std::size_t kMainThreadPayloadBytes = 256;
// A call of the program's runs where it arrives, on the main thread, when
// its payload is JSON text read there (kMainThreadPayloadBytes) and the
// program's CommandCost says it costs at most kInPlaceCallBytes, until the
// calls run there of the batch it arrived in cost kInPlaceBatchBytes
// together; every other call goes to a worker. Inflating 16 KiB takes a few
// microseconds, against about 60 us of thread wake-ups to a worker and
// back, and a batch's 64 KiB about 0.1 ms of the main thread at most.
inline constexpr std::size_t kInPlaceCallBytes = std::size_t{16} * 1024;
inline constexpr std::size_t kInPlaceBatchBytes = std::size_t{64} * 1024;
// An error reply names the command by at most this many bytes of its name.
inline constexpr std::size_t kShownNameBytes = 64;

// Hands a request to end the application to the event loop.
class ExitRequester {
 public:
  virtual ~ExitRequester() = default;
  virtual void request_exit(int code) = 0;
};

// Lives on the main thread, which only routes: the key check and the
// access check (over fields the transport bounds) happen there. Parsing the
// payload and running the command happen on `threads`; the program's
// handler answers there, unless `cost` says the call may run in place
// (kInPlaceCallBytes). The shell's own commands run on the main thread,
// their payload read there when it is at most kMainThreadPayloadBytes,
// else on a worker first. A call no worker takes waits in its page's queue;
// it never runs on the main thread. Without `threads` (tests), everything
// runs on the calling thread.
class CallDispatcher {
 public:
  using Clock = std::chrono::steady_clock;

  CallDispatcher(std::shared_ptr<const acl::AccessTable> table, std::string key,
                 CommandHandler handler, ExitRequester& exit, HandlerThreads* threads = nullptr,
                 CommandCost cost = {});
  CallDispatcher(const CallDispatcher&) = delete;
  CallDispatcher& operator=(const CallDispatcher&) = delete;
  // `threads` must be stopped before: its work refers to this dispatcher.
  ~CallDispatcher();

  // A call with a wrong key is dropped unanswered (at most one line on
  // stderr a second, with the count); every other call is answered through
  // `responder`, from a worker or this thread, so the responder must take
  // answers from any thread. Once the exit command has been answered, no
  // call of the program's handler starts any more: those that wait are
  // dropped unanswered.
  void handle(IncomingCall call, Responder responder);
  // The exit was prevented: the program's calls are taken again, on
  // workers started afresh.
  void resume() {
    TALMIRE_REQUIRE_MAIN_THREAD();
    ending_ = false;
    if (threads_ != nullptr) threads_->resume();
  }

  // Calls that wait in their pages' queues for a worker (main thread only).
  [[nodiscard]] std::size_t waiting() const noexcept {
    TALMIRE_REQUIRE_MAIN_THREAD();
    return waiting_count_.load();
  }
  // Wrong-key calls dropped so far.
  [[nodiscard]] std::uint64_t wrong_keys() const noexcept { return wrong_keys_; }
  // The clock the wrong-key lines are paced by (tests set their own).
  void use_clock(Clock::time_point (*now)()) noexcept { now_ = now; }

 private:
  class ExitGate final : public ExitRequester {
   public:
    explicit ExitGate(CallDispatcher& owner) : owner_(&owner) {}
    void request_exit(int code) override;

   private:
    CallDispatcher* owner_;
  };
  class WorkerCall;

  // On this thread: whether the program's `call`, of `batch`, runs here
  // (kInPlaceCallBytes); its payload is then read already.
  bool runs_in_place(WorkerCall& call, std::uint64_t batch);
  // On this thread: a worker takes `call`, or it waits in its page's queue.
  void start(std::unique_ptr<WorkerCall> call);
  // Hands `call` to a worker; false, with `call` kept, when none takes it.
  bool try_run(std::unique_ptr<WorkerCall>& call);
  // On this thread: hands waiting calls to workers while they take them.
  void drain();
  // On this thread: no worker will ever take the waiting calls.
  void refuse_waiting();
  // On a worker: a call finished; the waiting ones get a turn.
  void finished() noexcept;
  void note_wrong_key();

  std::shared_ptr<const acl::AccessTable> table_;
  std::string key_;
  CommandHandler handler_;
  CommandCost cost_;
  ExitRequester* exit_;
  ExitGate exit_gate_{*this};
  HandlerThreads* threads_;
  bool ending_ = false;
  // Calls no worker took yet, in their pages' queues (main thread only).
  std::map<const PageLifetime*, std::deque<std::unique_ptr<WorkerCall>>> waiting_;
  const PageLifetime* next_page_ = nullptr;  // whose turn is next: this page or the one after it
  std::atomic<std::size_t> waiting_count_{0};
  std::atomic<std::size_t> on_workers_{0};  // handed to workers, not finished
  std::atomic<bool> drain_posted_{false};
  // The batch whose calls run in place, and what they may still cost.
  std::uint64_t in_place_batch_ = 0;
  std::size_t in_place_left_ = 0;
  std::uint64_t wrong_keys_ = 0;
  std::uint64_t wrong_keys_unsaid_ = 0;
  Clock::time_point wrong_key_said_{};
  Clock::time_point (*now_)() = &Clock::now;
};

// The first kShownNameBytes bytes of `name`, and "..." when it is longer.
[[nodiscard]] std::string shown_name(std::string_view name);

}  // namespace talmire::shell::ipc
