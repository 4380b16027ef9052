#include "shell/app/exit_requester.hpp"

#include <cstdio>
#include <cstdlib>

namespace talmire::shell {

void LoopExitRequester::request_exit(int code) {
  if (platform_->post_to_loop([on_loop = on_loop_, code] { on_loop(code); })) return;
  std::fputs("the exit request could not reach the event loop; ending the process\n", stderr);
  std::fflush(stderr);
  std::exit(code);
}

}  // namespace talmire::shell
