#pragma once
// Carries the page's exit request to the event loop.

#include <functional>

#include "shell/app/platform.hpp"
#include "shell/ipc/call_dispatcher.hpp"

namespace talmire::shell {

class LoopExitRequester final : public ipc::ExitRequester {
 public:
  // `on_loop` runs on the loop's thread with the requested code.
  LoopExitRequester(Platform& platform, std::function<void(int)> on_loop)
      : platform_(&platform), on_loop_(std::move(on_loop)) {}

  // Posts the request to the loop. When the loop can no longer take it, the
  // process ends at once with `code`.
  void request_exit(int code) override;

 private:
  Platform* platform_;
  std::function<void(int)> on_loop_;
};

}  // namespace talmire::shell
