/*
 * Builds an application on a fake platform and records its run events as text for tests to
 * compare. Ownership of the platform passes from the harness through the builder to the
 * application, while a plain pointer and the shared state let the test script and inspect it.
 */
#include "app/app_harness.hpp"

#include <gtest/gtest.h>

namespace talmire::test_support {

std::string describe(const shell::RunEvent& event) {
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, shell::ReadyEvent>) {
          return "ready";
        } else if constexpr (std::is_same_v<E, shell::WindowEvent>) {
          return "window " + e.label + " " + e.event;
        } else if constexpr (std::is_same_v<E, shell::ExitRequestedEvent>) {
          // Tests for a present code, not a nonzero one, so code 0 gives "exit requested 0".
          return e.code() ? "exit requested " + std::to_string(*e.code()) : "exit requested";
        } else {
          return "exit";
        }
      },
      event);
}

shell::IncomingCall page_call(const shell::AppContext& context, std::string name,
                              std::string json_payload) {
  shell::IncomingCall call;
  call.name = std::move(name);
  call.payload = std::move(json_payload);
  call.key = context.invoke_key;
  call.window_label = "main";
  call.webview_label = "main";
  call.page_url = context.config.windows.at(0).url;
  call.document_url = call.page_url;
  return call;
}

shell::Responder Replies::responder() {
  // The responder keeps a pointer to this object, which must stay in place until the last reply
  // has arrived.
  return shell::Responder([this](shell::Reply reply) { received.push_back(std::move(reply)); });
}

AppHarness::AppHarness(shell::Builder builder)
    : builder_(std::move(builder)), owned_(std::make_unique<FakePlatform>()) {
  fake_ = owned_.get();
  shared = fake_->shared();
}

shell::Application& AppHarness::build() {
  auto context = compiled_context();
  // The factory gives its platform away, so it can supply one only once; build() likewise uses up
  // the builder.
  builder_.platform([platform = std::move(owned_)]() mutable -> std::unique_ptr<shell::Platform> {
    return std::move(platform);
  });
  auto app = std::move(builder_).build(std::move(context));
  EXPECT_TRUE(app) << (app ? "" : app.error().description);
  if (app) app_ = std::move(*app);
  return *app_;
}

int AppHarness::run() {
  if (!app_) build();
  return app_->run_to_end([this](shell::RunEvent& event) {
    if (on_event) on_event(event);
    events.push_back(describe(event));
  });
}

}  // namespace talmire::test_support
