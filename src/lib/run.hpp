#pragma once

#include <chrono>

#include "shell/app/platform.hpp"
#include "shell/context/context_thread.hpp"
#include "talmire/build_settings.hpp"

namespace talmire {

// Starts the application and hands the main thread to the event loop, then
// ends the process: with the loop's status, or with status 101 after a
// start-up failure.
[[noreturn]] void run();

// What run() starts from: the context's creation and the thread it runs on.
// run() uses the compiled-in context and the standard thread; tests put
// failing ones in their place.
struct StartUp {
  shell::context::ContextFactory make_context;
  shell::context::ContextThreadOptions context_thread;
  // The build setting's, unless a test's client sets a shorter one.
  std::chrono::seconds server_silence_limit =
      build_settings::kServerSilenceLimit.value_or(shell::kDefaultServerSilenceLimit);
  // The build setting's, unless a test's client turns it on.
  bool cross_origin_isolated = build_settings::kCrossOriginIsolated;
};
[[noreturn]] void run(StartUp start_up);

}  // namespace talmire
