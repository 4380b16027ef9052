// Building and starting the application on the fake platform.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/app_harness.hpp"
#include "shell/core/fatal_report.hpp"

namespace talmire {
namespace {

using test_support::AppHarness;
using Log = std::vector<std::string>;

// The log is copied when the ready event arrives, so the comparison shows what had already
// happened by then: the menu installed, the loop started and the main window opened. The callback
// itself sees just two events, ready and then exit.
TEST(Startup, MenuBeforeWindowAndWindowBeforeReady) {
  AppHarness harness;
  Log log_at_ready;
  // A copy is taken at that moment, because entries logged later in the run must not reach the
  // comparison.
  harness.on_event = [&](shell::RunEvent& event) {
    if (std::holds_alternative<shell::ReadyEvent>(event)) log_at_ready = harness.shared->log;
  };
  harness.fake().script.push_back([](shell::PlatformHost& host) { host.on_will_terminate(); });
  EXPECT_EQ(harness.run(), 0);
  EXPECT_EQ(log_at_ready, (Log{"init", "menu", "run", "window main"}));
  EXPECT_EQ(harness.events, (Log{"ready", "exit"}));
}

TEST(Startup, TheMainWindowGetsItsSettingsAndThePageScripts) {
  AppHarness harness;
  harness.fake().script.push_back([](shell::PlatformHost& host) { host.on_will_terminate(); });
  harness.build();
  ASSERT_EQ(harness.run(), 0);
  const auto& context = harness.app().context();
  // The size checks are fatal because the lines after them index element 0 of each list.
  ASSERT_EQ(harness.shared->windows.size(), 1u);
  EXPECT_EQ(harness.shared->windows[0].url, context.config.windows[0].url);
  EXPECT_EQ(harness.shared->windows[0].title, "TALMIRE");
  ASSERT_EQ(harness.shared->webviews.size(), 1u);
  EXPECT_EQ(harness.shared->webviews[0].label, "main");
  EXPECT_EQ(harness.shared->webviews[0].init_scripts, context.page_scripts);
  // Sound without a gesture: the start address (the game's page), nothing else.
  const auto& autoplay_at = harness.shared->webviews[0].autoplay_at;
  // An unset predicate could not be called below, so the test stops here if there is none.
  ASSERT_TRUE(autoplay_at);
  EXPECT_TRUE(autoplay_at(context.config.windows[0].url));
  // Two refusals stand beside the accepted address, so a predicate that says yes to everything
  // fails.
  EXPECT_FALSE(autoplay_at("https://play.talmire.example/other/"));
  EXPECT_FALSE(autoplay_at("about:blank"));
}

TEST(Startup, WindowsNotMarkedForCreationAreLeftOut) {
  // The second entry is a copy of the valid first one with a new label and create set to false, so
  // nothing else about it can make the build fail or the window stay away.
  auto config = test_support::compiled_config_json();
  auto second = config["app"]["windows"][0];
  second["label"] = "later";
  second["create"] = false;
  config["app"]["windows"].push_back(second);
  auto context = test_support::context_with_config(config);
  ASSERT_TRUE(context) << context.error().description;

  auto fake = std::make_unique<test_support::FakePlatform>();
  // The shared record has to be fetched before the build: the platform factory moves fake out, and
  // the pointer is null afterwards.
  auto shared = fake->shared();
  fake->script.push_back([](shell::PlatformHost& host) { host.on_will_terminate(); });
  auto app = shell::Builder::default_builder()
                 .platform([&fake] { return std::unique_ptr<shell::Platform>(std::move(fake)); })
                 .build(std::move(*context));
  ASSERT_TRUE(app);
  EXPECT_EQ((*app)->run_to_end([](shell::RunEvent&) {}), 0);
  EXPECT_EQ(std::count(shared->log.begin(), shared->log.end(), "window later"), 0);
  // Counting the main window as well rules out a run that opened no window at all, which would
  // satisfy the check above.
  EXPECT_EQ(std::count(shared->log.begin(), shared->log.end(), "window main"), 1);
}

TEST(Startup, BuiltInGroupsInOrder) {
  AppHarness harness;
  auto& app = harness.build();
  EXPECT_EQ(app.plugins(), (Log{"path", "event", "window", "webview", "app", "resources", "image",
                                "menu", "channel"}));
  // The exact list above already excludes a tray group; this check reports that one case by itself
  // when the list changes.
  EXPECT_EQ(std::count(app.plugins().begin(), app.plugins().end(), "tray"), 0);
}

// The menu exists after build() alone; run() is not needed for it.
TEST(Startup, TheDefaultMenuIsInstalled) {
  AppHarness harness;
  auto& app = harness.build();
  ASSERT_TRUE(harness.shared->menu);
  ASSERT_EQ(harness.shared->menu->submenus.size(), 6u);
  EXPECT_EQ(harness.shared->menu->submenus[0].title, "TALMIRE");
  EXPECT_EQ(harness.shared->menu->about.name, "TALMIRE");
  EXPECT_EQ(harness.shared->menu->about.version, "0.3.0");
  EXPECT_EQ(app.menu(), harness.shared->menu);
}

TEST(Startup, RunningNameFromThePlatformGoesIntoTheMenu) {
  AppHarness harness;
  // The name must be set before build(), since that is when the menu is put together.
  harness.fake().app_name = "  R&D  ";
  harness.build();
  const auto& about = std::get<shell::menu::ActionItem>(harness.shared->menu->submenus[0].items[0]);
  // The blanks around the name are trimmed and the ampersand is doubled, so "  R&D  " becomes
  // "R&&D". In many menu systems a single ampersand marks a shortcut letter instead of being
  // shown.
  EXPECT_EQ(about.label, "About R&&D");
}

TEST(Startup, DefaultBuilder) {
  const auto builder = shell::Builder::default_builder();
  EXPECT_TRUE(builder.default_menu_enabled());
  EXPECT_FALSE(builder.has_menu());
  EXPECT_FALSE(builder.has_setup_hook());
  shell::Invoke invoke{.name = "anything", .payload = nlohmann::json::object(), .responder = {}};
  // The default handler returns false for an arbitrary command name, so a builder without a
  // handler of its own claims no command.
  EXPECT_FALSE(builder.command_handler()(invoke));
}

TEST(Startup, DefaultBuilderTakesTheDefaultPlatform) {
  // In the unit tests the default platform is the fake.
  auto app = shell::Builder::default_builder().build(test_support::compiled_context());
  ASSERT_TRUE(app) << app.error().description;
  const auto* fake = dynamic_cast<test_support::FakePlatform*>(&(*app)->platform());
  // The pointer form of dynamic_cast gives null for another platform type, so this check must come
  // before the options are read.
  ASSERT_NE(fake, nullptr);
  EXPECT_EQ(fake->options, shell::PlatformOptions{});
}

TEST(Startup, PlatformOptionsReachTheDefaultPlatform) {
  const shell::PlatformOptions options{.game_host = "localhost:4443",
                                       .trusted_certificate_pem = "-----BEGIN CERTIFICATE-----"};
  auto app = shell::Builder::default_builder().platform_options(options).build(
      test_support::compiled_context());
  ASSERT_TRUE(app) << app.error().description;
  const auto* fake = dynamic_cast<test_support::FakePlatform*>(&(*app)->platform());
  ASSERT_NE(fake, nullptr);
  // The options are compared as a whole, so losing either the host or the certificate text on the
  // way fails the test.
  EXPECT_EQ(fake->options, options);
}

// Another instance runs: no menu, no window, no loop, no event; status 0.
TEST(Startup, HandedOverLaunchOpensNothing) {
  AppHarness harness;
  harness.fake().hand_over = true;
  auto& app = harness.build();
  EXPECT_TRUE(app.handed_over());
  EXPECT_EQ(harness.run(), 0);
  // The log ends after "init": build() still succeeds but installs no menu, and run() returns 0
  // without a "run" entry.
  EXPECT_EQ(harness.shared->log, (Log{"init"}));
  EXPECT_TRUE(harness.events.empty());
  EXPECT_FALSE(app.menu());
  EXPECT_TRUE(app.plugins().empty());
}

// Failure 3: the build fails; nothing is shown.
TEST(Startup, BuildFailures) {
  {
    // The platform's own error text must come out of build() unchanged, with no prefix.
    auto app = shell::Builder::default_builder()
                   .platform([] {
                     auto fake = std::make_unique<test_support::FakePlatform>();
                     fake->init_error = "cannot open display";
                     return std::unique_ptr<shell::Platform>(std::move(fake));
                   })
                   .build(test_support::compiled_context());
    ASSERT_FALSE(app);
    EXPECT_EQ(app.error().description, "cannot open display");
  }
  {
    auto fake = std::make_unique<test_support::FakePlatform>();
    fake->menu_error = "no menu bar";
    // The shared record is taken first so that the log can still be read after the failed build.
    // It shows that the menu was attempted after "init" and that nothing followed.
    auto shared = fake->shared();
    auto app = shell::Builder::default_builder()
                   .platform([&fake] { return std::unique_ptr<shell::Platform>(std::move(fake)); })
                   .build(test_support::compiled_context());
    ASSERT_FALSE(app);
    EXPECT_EQ(app.error().description, "no menu bar");
    EXPECT_EQ(shared->log, (Log{"init", "menu"}));
  }
}

// Failure 4: a window cannot be created at ready.
TEST(Startup, WindowThatCannotBeCreated) {
  AppHarness harness;
  harness.fake().window_error = "no surface";
  ::testing::internal::CaptureStderr();
  const int status = harness.run();
  // Reading the captured text also ends the capture, so it has to happen after run() and before
  // any check that may print.
  const auto err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 101);
  EXPECT_NE(err.find("Failed to setup app: no surface"), std::string::npos) << err;
  EXPECT_TRUE(harness.events.empty());  // neither ready nor exit reaches the callback
  // The failure status is also the one the platform's loop ends with, as its last log entry.
  EXPECT_EQ(harness.shared->log.back(), "end 101");
}

TEST(Startup, FailingSetupHookIsASetupFailure) {
  auto builder = shell::Builder::default_builder();
  builder.setup([](shell::Application&) -> std::expected<void, shell::Error> {
    return std::unexpected(shell::Error{"hook said no"});
  });
  // The harness takes over the prepared builder, so the hook has to be set before this line. An
  // error returned by the hook gets the same prefix and status 101 as a window that cannot be
  // created.
  AppHarness harness(std::move(builder));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(harness.run(), 101);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Failed to setup app: hook said no"),
            std::string::npos);
  EXPECT_TRUE(harness.events.empty());
}

}  // namespace
}  // namespace talmire
