/*
 * Posts the exit code to the loop, or runs the fallback on the calling thread when posting fails.
 * The task holds its own copy of on_loop_, so it does not refer back to the requester.
 */
#include "shell/app/exit_requester.hpp"

namespace talmire::shell {

void LoopExitRequester::request_exit(int code) {
  if (platform_->post_to_loop([on_loop = on_loop_, code] { on_loop(code); })) return;
  on_unreachable_(code);
}

}  // namespace talmire::shell
