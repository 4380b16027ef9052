#pragma once
// The events the run-event callback receives while the loop runs.

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "shell/core/unique_function.hpp"

namespace talmire::shell {

// Launching has finished and the configured windows exist.
struct ReadyEvent {};

struct WindowEvent {
  std::string label;
  std::string event;  // "destroyed"
};

// The application is about to end: with `code` when the page's exit command
// asked for it, without when the last window has gone. The callback may
// keep the application running by calling prevent_exit().
class ExitRequestedEvent {
 public:
  explicit ExitRequestedEvent(std::optional<int> code) : code_(code) {}
  [[nodiscard]] std::optional<int> code() const noexcept { return code_; }
  void prevent_exit() noexcept { prevented_ = true; }
  [[nodiscard]] bool exit_prevented() const noexcept { return prevented_; }

 private:
  std::optional<int> code_;
  bool prevented_ = false;
};

// The loop has ended; the application releases its resources next.
struct ExitEvent {};

using RunEvent = std::variant<ReadyEvent, WindowEvent, ExitRequestedEvent, ExitEvent>;
using RunEventCallback = UniqueFunction<void(RunEvent&)>;

}  // namespace talmire::shell
