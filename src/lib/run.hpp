#pragma once

#include "shell/context/context_thread.hpp"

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
};
[[noreturn]] void run(StartUp start_up);

}  // namespace talmire
