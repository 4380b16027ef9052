#pragma once
// Building the application: the shell's defaults, of which a program changes
// what it needs (here only the command handler and what its calls cost).

#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "shell/app/application.hpp"
#include "shell/app/platform.hpp"
#include "shell/context/app_context.hpp"
#include "shell/core/error.hpp"
#include "shell/core/ipc_types.hpp"
#include "shell/core/unique_function.hpp"
#include "shell/menu/menu_model.hpp"

namespace talmire::shell {

using PlatformFactory = UniqueFunction<std::unique_ptr<Platform>()>;

class Builder {
 public:
  // The shell's defaults: a command handler that answers nothing (every
  // program command is not found), no setup hook, no menu of its own with
  // the default-menu switch on, and the platform of make_default_platform()
  // with no game server options.
  [[nodiscard]] static Builder default_builder();

  Builder& command_handler(CommandHandler handler);
  // What the handler's calls cost, as far as the program can tell before
  // they run (none by default: every call runs on a worker).
  Builder& command_cost(CommandCost cost);
  Builder& setup(SetupHook hook);
  Builder& menu(menu::MenuBar bar);
  Builder& enable_default_menu(bool enable);
  Builder& platform(PlatformFactory factory);
  // The default platform, made with `options`.
  Builder& platform_options(PlatformOptions options);

  [[nodiscard]] const CommandHandler& command_handler() const noexcept { return handler_; }
  [[nodiscard]] bool has_setup_hook() const noexcept { return static_cast<bool>(setup_); }
  [[nodiscard]] bool has_menu() const noexcept { return menu_.has_value(); }
  [[nodiscard]] bool default_menu_enabled() const noexcept { return default_menu_; }

  // Creates the windowing runtime on the calling thread, registers the
  // built-in command groups in order and installs the menu (the default
  // menu when none is given and the switch is on). A launch handed over to
  // the running instance gets an application that registers and installs
  // nothing and whose run_to_end() returns 0 at once. Builds once: it hands its
  // handler, hook, menu and platform to the application.
  [[nodiscard]] std::expected<std::unique_ptr<Application>, Error> build(AppContext context);

 private:
  Builder() = default;

  CommandHandler handler_;
  CommandCost cost_;
  SetupHook setup_;
  std::optional<menu::MenuBar> menu_;
  bool default_menu_ = true;
  PlatformFactory platform_;
};

}  // namespace talmire::shell
