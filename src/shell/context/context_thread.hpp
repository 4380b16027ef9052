#pragma once
// Creating the application context on a thread of its own: a named thread
// with an explicit 8 MiB stack that runs the creation and ends.

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <variant>

#include "shell/context/app_context.hpp"
#include "shell/core/error.hpp"
#include "shell/core/unique_function.hpp"

namespace talmire::shell::context {

using ContextFactory = UniqueFunction<std::expected<AppContext, Error>()>;

inline constexpr std::size_t kContextThreadStack = std::size_t{8} * 1024 * 1024;
// At most 15 characters: the limit of thread names.
inline constexpr const char* kContextThreadName = "gen-app-context";

struct ContextThreadOptions {
  std::size_t stack_size = kContextThreadStack;
  std::string name = kContextThreadName;
};

// The thread could not be started; `error` is the system's error number.
struct ThreadStartFailed {
  int error = 0;
};
// The creation ended in a fatal error, which the thread has reported.
struct CreationFailed {};
using ContextThreadFailure = std::variant<ThreadStartFailed, CreationFailed>;

// Runs `factory` on the context thread and waits for it to end. A failing
// factory (an error or an exception) gets the thread's own fatal report on
// standard error.
[[nodiscard]] std::expected<AppContext, ContextThreadFailure> run_on_context_thread(
    ContextFactory factory, const ContextThreadOptions& options = {});

// What the main thread writes to standard error before the process ends with
// kFatalExitStatus: a fatal report "unable to create thread with 8MiB stack:
// <reason>" when the thread could not start; one line after the thread's own
// report when the creation failed.
[[nodiscard]] std::string context_failure_report(const ContextThreadFailure& failure);

}  // namespace talmire::shell::context
