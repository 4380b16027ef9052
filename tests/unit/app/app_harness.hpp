#pragma once
// An application built from the real compiled context on the fake platform,
// with a run-event callback that writes down every event.

#include <memory>
#include <string>
#include <vector>

#include "shell/app/builder.hpp"
#include "support/compiled_context.hpp"
#include "support/fake_platform.hpp"

namespace talmire::test_support {

// "ready", "window main destroyed", "exit requested 7", "exit requested",
// "exit", ...
[[nodiscard]] std::string describe(const shell::RunEvent& event);

// A page call of the main web view on the start page, with the right key.
[[nodiscard]] shell::IncomingCall page_call(const shell::AppContext& context, std::string name,
                                            std::string json_payload);

struct Replies {
  std::vector<shell::Reply> received;
  [[nodiscard]] shell::Responder responder();
};

class AppHarness {
 public:
  explicit AppHarness(shell::Builder builder = shell::Builder::default_builder());

  // Before build(): the platform the application will own.
  FakePlatform& fake() { return *fake_; }
  // Builds; the test fails when the build does.
  shell::Application& build();
  // Runs the loop to its end and returns the status.
  int run();
  // After build().
  shell::Application& app() { return *app_; }
  // A page call of the main web view on the start page (after build()).
  [[nodiscard]] shell::IncomingCall call(std::string name, std::string json_payload) {
    return page_call(app_->context(), std::move(name), std::move(json_payload));
  }

  std::shared_ptr<FakePlatform::Shared> shared;
  std::vector<std::string> events;
  // Called with each event before it is written down.
  std::function<void(shell::RunEvent&)> on_event;

 private:
  shell::Builder builder_;
  FakePlatform* fake_;
  std::unique_ptr<FakePlatform> owned_;
  std::unique_ptr<shell::Application> app_;
};

}  // namespace talmire::test_support
