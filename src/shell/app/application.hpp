#pragma once
// The built application: owns the context, the platform, the call dispatcher
// and the menu, and drives the loop's ready and end sequences.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app/command_threads.hpp"
#include "shell/app/exit_requester.hpp"
#include "shell/app/platform.hpp"
#include "shell/app/run_event.hpp"
#include "shell/context/app_context.hpp"
#include "shell/ipc/call_dispatcher.hpp"
#include "shell/menu/menu_model.hpp"

namespace talmire::shell {

class Application;

// Runs once the configured windows exist, before the ready event.
using SetupHook = std::function<std::expected<void, Error>(Application&)>;

class Application final : public PlatformHost {
  struct Key {
    explicit Key() = default;
  };

 public:
  // Made by Builder::build only.
  Application(Key, AppContext context, std::unique_ptr<Platform> platform, CommandHandler handler,
              CommandCost cost, SetupHook setup);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application() override;

  // Runs the loop with `callback` and sends it the exit event; returns the
  // process status. No exit event follows a failure at the ready event
  // (status 101) or an exit request that could not reach the loop (its code).
  // A launch handed over to the running instance runs no loop, sends no
  // event and returns 0. No command of the program runs once it returns.
  int run_to_end(RunEventCallback callback);

  [[nodiscard]] const AppContext& context() const noexcept { return context_; }
  [[nodiscard]] Platform& platform() noexcept { return *platform_; }
  [[nodiscard]] const std::vector<std::string>& plugins() const noexcept { return plugins_; }
  [[nodiscard]] const std::optional<menu::MenuBar>& menu() const noexcept { return menu_; }
  [[nodiscard]] bool handed_over() const noexcept { return handed_over_; }

  // PlatformHost
  void on_ready() override;
  void on_window_destroyed(std::string_view label) override;
  void on_will_terminate() override;
  void on_call(IncomingCall call, Responder responder) override;

 private:
  friend class Builder;

  std::expected<void, Error> register_plugin(std::string_view name);
  std::expected<void, Error> install_menu(menu::MenuBar bar);
  // On the loop's thread: offers the exit to the callback and, unless it is
  // prevented, ends the loop with `code` (0 without one).
  void offer_exit(std::optional<int> code);
  void deliver(RunEvent event);
  void fail_setup(const Error& error);
  // The exit request could not be posted: the loop winds down without
  // offering the exit, and run_to_end() returns `code`.
  void end_at_once(int code);

  AppContext context_;
  std::unique_ptr<Platform> platform_;
  SetupHook setup_;
  LoopExitRequester exit_requester_;
  // Stopped before the dispatcher goes: its work refers to the dispatcher.
  CommandThreads command_threads_;
  ipc::CallDispatcher dispatcher_;
  std::vector<std::string> plugins_;
  std::optional<menu::MenuBar> menu_;
  std::set<std::string, std::less<>> windows_;
  RunEventCallback callback_;
  bool handed_over_ = false;
  bool setup_failed_ = false;
  std::optional<int> status_at_once_;
};

}  // namespace talmire::shell
