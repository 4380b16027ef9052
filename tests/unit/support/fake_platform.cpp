#include "support/fake_platform.hpp"

#include <chrono>
#include <thread>
#include <utility>

#include "thread_waits.hpp"

namespace talmire::test_support {
namespace {

std::function<std::unique_ptr<shell::Platform>()>& default_factory() {
  static std::function<std::unique_ptr<shell::Platform>()> factory;
  return factory;
}

}  // namespace

std::expected<shell::Launch, shell::Error> FakePlatform::init(
    const shell::AppContext& /*context*/) {
  shared_->log.emplace_back("init");
  if (init_error) return std::unexpected(shell::Error{*init_error});
  return hand_over ? shell::Launch::HandedOver : shell::Launch::Run;
}

std::expected<void, shell::Error> FakePlatform::install_menu(const shell::menu::MenuBar& bar) {
  shared_->log.emplace_back("menu");
  if (menu_error) return std::unexpected(shell::Error{*menu_error});
  shared_->menu = bar;
  return {};
}

void FakePlatform::script_when(std::function<bool()> ready,
                               std::function<void(shell::PlatformHost&)> step) {
  struct Waiting {
    FakePlatform* fake;
    std::function<bool()> ready;
    std::function<void(shell::PlatformHost&)> step;
    std::chrono::steady_clock::time_point deadline;
    void operator()(shell::PlatformHost& host) const {
      if (ready() || std::chrono::steady_clock::now() > deadline) {
        step(host);
        return;
      }
      std::this_thread::yield();
      fake->script.push_front(*this);  // again, after the tasks posted meanwhile
    }
  };
  script.push_back(Waiting{this, std::move(ready), std::move(step),
                           std::chrono::steady_clock::now() + kThreadWait});
}

int FakePlatform::run(shell::PlatformHost& host) {
  shared_->log.emplace_back("run");
  shared_->host = &host;
  host.on_ready();
  while (!ended_) {
    if (auto task = next_task()) {
      task();
    } else if (!script.empty()) {
      auto step = std::move(script.front());
      script.pop_front();
      step(host);
    } else {
      shared_->log.emplace_back("stalled");
      return kStalled;
    }
  }
  shared_->host = nullptr;
  return *ended_;
}

std::expected<void, shell::Error> FakePlatform::create_window(const shell::WindowConfig& config,
                                                              const shell::WebViewSetup& webview) {
  shared_->log.push_back("window " + config.label);
  if (window_error) return std::unexpected(shell::Error{*window_error});
  shared_->windows.push_back(config);
  shared_->webviews.push_back(webview);
  return {};
}

void FakePlatform::end_loop(int status) {
  shared_->log.push_back("end " + std::to_string(status));
  if (!ended_) ended_ = status;
}

bool FakePlatform::post_to_loop(shell::UniqueFunction<void()> task) {
  if (!accept_posts) return false;
  const std::scoped_lock lock(tasks_mutex_);
  tasks_.push_back(std::move(task));
  return true;
}

shell::UniqueFunction<void()> FakePlatform::next_task() {
  const std::scoped_lock lock(tasks_mutex_);
  if (tasks_.empty()) return nullptr;
  auto task = std::move(tasks_.front());
  tasks_.pop_front();
  return task;
}

void set_default_platform_factory(std::function<std::unique_ptr<shell::Platform>()> factory) {
  default_factory() = std::move(factory);
}

}  // namespace talmire::test_support

namespace talmire::shell {

// The unit tests link no native backend; the default platform is the fake.
std::unique_ptr<Platform> make_default_platform(PlatformOptions options) {
  if (auto& factory = test_support::default_factory()) return factory();
  auto platform = std::make_unique<test_support::FakePlatform>();
  platform->options = std::move(options);
  return platform;
}

}  // namespace talmire::shell
