#pragma once

namespace talmire {

// Starts the application and hands the main thread to the event loop, then
// ends the process: with the loop's status, or with status 101 after a
// start-up failure.
[[noreturn]] void run();

}  // namespace talmire
