/*
 * Runs a context factory on a separate thread and brings the result back to the caller. It uses
 * pthreads directly because the stack size is set through thread attributes, which std::thread
 * does not offer. Both threads share one ThreadState: the caller fills it before the start and
 * reads it after the join, and in between it belongs to the new thread, so no lock is needed. A
 * context still empty after the join is the sign that the creation failed.
 */
#include "shell/context/context_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#include "shell/core/fatal_report.hpp"
#include "shell/core/thread_name.hpp"

namespace talmire::shell::context {
namespace {

struct ThreadState {
  ContextFactory factory;
  std::string name;
  std::optional<AppContext> context;  // set when the creation succeeded
};

class ThreadAttributes {
 public:
  ThreadAttributes() : status_(pthread_attr_init(&attr_)) {}
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;
  ~ThreadAttributes() {
    if (status_ == 0) pthread_attr_destroy(&attr_);
  }
  [[nodiscard]] int status() const noexcept { return status_; }
  pthread_attr_t* get() noexcept { return &attr_; }

 private:
  // Must stay above status_: members are initialised in declaration order, and the initialiser of
  // status_ calls pthread_attr_init on this object, which a later "{}" would wipe.
  pthread_attr_t attr_{};
  int status_;
};

void* context_thread_main(void* arg) {
  auto& state = *static_cast<ThreadState*>(arg);
  name_this_thread(state.name.c_str());
  // An exception must not leave a thread's start function, as that would terminate the process.
  // The failing paths report and leave `context` empty.
  try {
    auto created = state.factory();
    if (created) {
      state.context = std::move(*created);
    } else {
      report_fatal(state.name, created.error().description);
    }
  } catch (const std::exception& error) {
    report_fatal(state.name, error.what());
  } catch (...) {
    report_fatal(state.name, "unknown exception");
  }
  return nullptr;
}

}  // namespace

std::expected<AppContext, ContextThreadFailure> run_on_context_thread(
    ContextFactory factory, const ContextThreadOptions& options) {
  auto state = std::make_unique<ThreadState>(
      ThreadState{.factory = std::move(factory), .name = options.name, .context = std::nullopt});
  ThreadAttributes attributes;
  if (attributes.status() != 0) return std::unexpected(ThreadStartFailed{attributes.status()});
  // The pthread functions return the error number instead of setting errno. A size below the
  // system's minimum is refused here.
  if (const int status = pthread_attr_setstacksize(attributes.get(), options.stack_size);
      status != 0) {
    return std::unexpected(ThreadStartFailed{status});
  }
  pthread_t thread{};
  if (const int status =
          pthread_create(&thread, attributes.get(), &context_thread_main, state.get());
      status != 0) {
    return std::unexpected(ThreadStartFailed{status});
  }
  // The context passes to this thread through the join.
  pthread_join(thread, nullptr);
  auto& context = state->context;
  if (!context) return std::unexpected(CreationFailed{});
  return std::move(*context);
}

std::string context_failure_report(const ContextThreadFailure& failure) {
  if (const auto* start = std::get_if<ThreadStartFailed>(&failure)) {
    return fatal_report_line("main", std::string("unable to create thread with 8MiB stack: ") +
                                         std::strerror(start->error));
  }
  return "the generated application context failed during creation\n";
}

}  // namespace talmire::shell::context
