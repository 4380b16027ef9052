#pragma once
// A platform for unit tests of start-up and the ends: no windows, a loop that
// runs posted tasks and then scripted steps, and a log of what the core asked.

#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/app/platform.hpp"
#include "shell/core/unique_function.hpp"

namespace talmire::test_support {

class FakePlatform final : public shell::Platform {
 public:
  // Status run() returns when the script runs out before the loop was ended.
  static constexpr int kStalled = -9999;

  struct Shared {
    std::vector<std::string> log;  // "init", "menu", "window main", "end 7", ...
    std::optional<shell::menu::MenuBar> menu;
    std::vector<shell::WindowConfig> windows;
    std::vector<shell::WebViewSetup> webviews;
    shell::PlatformHost* host = nullptr;
  };

  FakePlatform() : shared_(std::make_shared<Shared>()) {}

  // What the test can still see after the application has released the platform.
  [[nodiscard]] std::shared_ptr<Shared> shared() const { return shared_; }

  // Outcomes.
  std::optional<std::string> init_error;
  // init() finds another instance running and hands the launch over.
  bool hand_over = false;
  std::optional<std::string> menu_error;
  std::optional<std::string> window_error;
  bool accept_posts = true;
  std::optional<std::string> app_name = std::string("TALMIRE");
  // What make_default_platform() was given (when it made this platform).
  shell::PlatformOptions options;
  // Run in order on the loop's thread after ready, each once the posted
  // tasks before it have run.
  std::deque<std::function<void(shell::PlatformHost&)>> script;
  // Adds `step` to the script, to run once `ready()` holds: until then the
  // loop goes on running posted tasks (answers from worker threads arrive
  // as those), for at most a minute; then the step runs anyway.
  void script_when(std::function<bool()> ready, std::function<void(shell::PlatformHost&)> step);

  std::expected<shell::Launch, shell::Error> init(const shell::AppContext& context) override;
  std::expected<void, shell::Error> install_menu(const shell::menu::MenuBar& bar) override;
  int run(shell::PlatformHost& host) override;
  std::expected<void, shell::Error> create_window(const shell::WindowConfig& config,
                                                  const shell::WebViewSetup& webview) override;
  void end_loop(int status) override;
  bool post_to_loop(shell::UniqueFunction<void()> task) override;
  [[nodiscard]] std::optional<std::string> running_app_name() const override { return app_name; }

 private:
  // The next posted task, if any.
  shell::UniqueFunction<void()> next_task();

  std::shared_ptr<Shared> shared_;
  std::mutex tasks_mutex_;  // workers post too
  std::deque<shell::UniqueFunction<void()>> tasks_;
  std::optional<int> ended_;
};

// The platform that shell::make_default_platform() hands out in the unit
// tests: `factory` when set, otherwise a FakePlatform with an empty script.
void set_default_platform_factory(std::function<std::unique_ptr<shell::Platform>()> factory);

}  // namespace talmire::test_support
