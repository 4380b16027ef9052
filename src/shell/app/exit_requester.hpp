#pragma once
// Carries the page's exit request to the event loop.

#include <functional>

#include "shell/app/platform.hpp"
#include "shell/ipc/call_dispatcher.hpp"

namespace talmire::shell {

class LoopExitRequester final : public ipc::ExitRequester {
 public:
  // `on_loop` runs on the loop's thread with the requested code;
  // `on_unreachable` runs at once when the loop can no longer take it.
  LoopExitRequester(Platform& platform, std::function<void(int)> on_loop,
                    std::function<void(int)> on_unreachable)
      : platform_(&platform),
        on_loop_(std::move(on_loop)),
        on_unreachable_(std::move(on_unreachable)) {}

  void request_exit(int code) override;

 private:
  Platform* platform_;
  std::function<void(int)> on_loop_;
  std::function<void(int)> on_unreachable_;
};

}  // namespace talmire::shell
