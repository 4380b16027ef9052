#include "shell/app/application.hpp"

#include <cstddef>
#include <utility>

#include "shell/acl/access_table.hpp"
#include "shell/acl/builtin_groups.hpp"
#include "shell/core/fatal_report.hpp"
#include "shell/core/thread_check.hpp"
#include "shell/core/warning.hpp"

namespace talmire::shell {

Application::Application(Key /*key*/, AppContext context, std::unique_ptr<Platform> platform,
                         CommandHandler handler, CommandCost cost, SetupHook setup)
    : context_(std::move(context)),
      platform_(std::move(platform)),
      setup_(std::move(setup)),
      exit_requester_(
          *platform_, [this](int code) { offer_exit(code); },
          [this](int code) { end_at_once(code); }),
      command_threads_(*platform_),
      dispatcher_(context_.access_table, context_.invoke_key, std::move(handler), exit_requester_,
                  &command_threads_, std::move(cost)) {}

Application::~Application() { command_threads_.stop(); }

int Application::run_to_end(RunEventCallback callback) {
  TALMIRE_REQUIRE_MAIN_THREAD();
  if (handed_over_) return 0;
  callback_ = std::move(callback);
  const int status = platform_->run(*this);
  command_threads_.stop();
  if (setup_failed_) return kFatalExitStatus;
  if (status_at_once_) return *status_at_once_;
  deliver(ExitEvent{});
  return status;
}

void Application::end_at_once(int code) {
  warn(Warning::exit_request_undelivered,
       "the exit request could not reach the event loop; ending at once");
  if (!status_at_once_) status_at_once_ = code;
  platform_->end_loop(code);
}

std::expected<void, Error> Application::register_plugin(std::string_view name) {
  for (const auto& registered : plugins_) {
    if (registered == name) {
      return std::unexpected(Error{"command group \"" + std::string(name) + "\" registered twice"});
    }
  }
  if (name != acl::kChannelGroup && acl::find_builtin_group(name) == nullptr) {
    return std::unexpected(Error{"command group \"" + std::string(name) + "\" has no permissions"});
  }
  plugins_.emplace_back(name);
  return {};
}

std::expected<void, Error> Application::install_menu(menu::MenuBar bar) {
  if (auto installed = platform_->install_menu(bar); !installed) return installed;
  menu_ = std::move(bar);
  return {};
}

void Application::on_ready() {
  TALMIRE_REQUIRE_MAIN_THREAD();
  for (const auto& window : context_.config.windows) {
    if (!window.create) continue;
    windows_.insert(window.label);
    const WebViewSetup webview{.label = window.label,
                               .init_scripts = context_.page_scripts,
                               .autoplay_at = [table = context_.access_table,
                                               label = window.label](std::string_view address) {
                                 // Asked on the loop's thread for every navigation: an address
                                 // longer than any the bridge takes is not the game's, unread.
                                 constexpr std::size_t kLongestAddress = std::size_t{8} * 1024;
                                 return table != nullptr && address.size() <= kLongestAddress &&
                                        table->admits_any(label, label,
                                                          acl::CallingContext::remote(address));
                               }};
    if (auto created = platform_->create_window(window, webview); !created) {
      windows_.erase(window.label);
      fail_setup(created.error());
      return;
    }
  }
  if (setup_) {
    if (auto done = setup_(*this); !done) {
      fail_setup(done.error());
      return;
    }
  }
  deliver(ReadyEvent{});
}

void Application::fail_setup(const Error& error) {
  report_fatal("main", "Failed to setup app: " + error.description);
  setup_failed_ = true;
  platform_->end_loop(kFatalExitStatus);
}

void Application::on_window_destroyed(std::string_view label) {
  TALMIRE_REQUIRE_MAIN_THREAD();
  const auto found = windows_.find(label);
  if (found == windows_.end()) return;
  windows_.erase(found);
  deliver(WindowEvent{.label = std::string(label), .event = "destroyed"});
  if (windows_.empty()) offer_exit(std::nullopt);
}

void Application::on_will_terminate() {
  TALMIRE_REQUIRE_MAIN_THREAD();
  platform_->end_loop(0);
}

void Application::on_call(IncomingCall call, Responder responder) {
  TALMIRE_REQUIRE_MAIN_THREAD();
  dispatcher_.handle(std::move(call), std::move(responder));
}

void Application::offer_exit(std::optional<int> code) {
  TALMIRE_REQUIRE_MAIN_THREAD();
  RunEvent event{ExitRequestedEvent(code)};
  if (callback_) callback_(event);
  if (std::get<ExitRequestedEvent>(event).exit_prevented()) {
    dispatcher_.resume();
    return;
  }
  platform_->end_loop(code.value_or(0));
}

void Application::deliver(RunEvent event) {
  if (callback_) callback_(event);
}

}  // namespace talmire::shell
