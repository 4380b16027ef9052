#pragma once

namespace talmire {

// Starts the application and hands the main thread to the event loop; the
// process ends inside the loop or at a start-up failure, so this does not
// return in practice.
void run();

}  // namespace talmire
