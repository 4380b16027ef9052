#pragma once
// The seam between the platform-neutral shell core and a native backend
// (GTK4 + WebKitGTK here). The core drives start-up and the ends; the backend
// owns the native loop, windows, web views, menus and the page transport.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context/app_context.hpp"
#include "shell/core/error.hpp"
#include "shell/core/ipc_types.hpp"
#include "shell/core/unique_function.hpp"
#include "shell/menu/menu_model.hpp"

namespace talmire::shell {

// What the backend needs to set up one web view.
struct WebViewSetup {
  std::string label;
  // Added to the top frame of every page at document start, in this order.
  std::vector<std::string> init_scripts;
  // Whether the page at an address may play sound without a user gesture:
  // the game's own page (the pages the access table admits calls from in
  // this view), nothing else. Unset: no page may.
  std::function<bool(std::string_view address)> autoplay_at;
};

// Implemented by the core; the backend calls it on the loop's thread.
class PlatformHost {
 public:
  PlatformHost() = default;
  PlatformHost(const PlatformHost&) = delete;
  PlatformHost& operator=(const PlatformHost&) = delete;
  virtual ~PlatformHost() = default;

  // The loop is running and launching has finished.
  virtual void on_ready() = 0;
  // A window has been destroyed; after the last one the app offers an exit.
  virtual void on_window_destroyed(std::string_view label) = 0;
  // The user chose Quit: the loop winds down at once, status 0. The core
  // calls Platform::end_loop(0) from inside this call.
  virtual void on_will_terminate() = 0;
  // A page call arrived over the bridge; `responder` answers it (or not).
  virtual void on_call(IncomingCall call, Responder responder) = 0;
};

// How a launch goes on once the windowing runtime is up.
enum class Launch {
  // This process runs the application.
  Run,
  // An instance of the application already runs in this desktop session and
  // has been asked to show its window: this process opens nothing, loads
  // nothing and ends with status 0.
  HandedOver,
};

class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  virtual ~Platform() = default;

  // Creates the windowing runtime on the calling (main) thread, or hands the
  // launch over to the instance already running. Fails when there is no
  // display, or when another instance holds the site data and cannot be
  // reached.
  virtual std::expected<Launch, Error> init(const AppContext& context) = 0;
  // Makes `bar` the application's menu (before any window exists).
  virtual std::expected<void, Error> install_menu(const menu::MenuBar& bar) = 0;
  // Runs the loop on the calling thread until end_loop(); returns its status.
  virtual int run(PlatformHost& host) = 0;
  // Creates a window and its web view (on the loop's thread, at ready), and
  // starts loading config.url.
  virtual std::expected<void, Error> create_window(const WindowConfig& config,
                                                   const WebViewSetup& webview) = 0;
  // On the loop's thread: wind the loop down; run() returns `status`. The
  // core calls it from inside PlatformHost callbacks and posted tasks; a
  // second call before run() has returned changes nothing.
  virtual void end_loop(int status) = 0;
  // From any thread: run `task` on the loop's thread. False when the loop can
  // no longer take it.
  virtual bool post_to_loop(UniqueFunction<void()> task) = 0;
  // The name under which the system runs the application (used in the
  // "About", "Hide" and "Quit" menu labels); nullopt when it gives none.
  // Called once while the application is built, after init().
  [[nodiscard]] virtual std::optional<std::string> running_app_name() const { return std::nullopt; }
};

// How long a page's server may stay silent before its load is stopped,
// unless the build sets another limit.
inline constexpr std::chrono::seconds kDefaultServerSilenceLimit{30};

// What the program tells the backend about its game server, from its own build
// settings: the host (with an optional ":port") and a PEM certificate trusted
// for that host alone (empty: the system's trust only).
struct PlatformOptions {
  std::string game_host;
  std::string trusted_certificate_pem;
  // How long a page's server may stay silent before its load is stopped.
  std::chrono::seconds server_silence_limit = kDefaultServerSilenceLimit;
  // The game server isolates its pages (cross-origin isolation): pages get
  // shared memory, so no document without isolation may run in the web
  // processes (see cross_origin_isolation.hpp).
  bool cross_origin_isolated = false;
  bool operator==(const PlatformOptions&) const = default;
};

// The backend linked into the program.
std::unique_ptr<Platform> make_default_platform(PlatformOptions options);

}  // namespace talmire::shell
