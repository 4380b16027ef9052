#pragma once
// The GTK4 + WebKitGTK 6.0 backend of the shell core.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/app/platform.hpp"
#include "shell/core/unique_function.hpp"
#include "shell/platform/gtk/app/loop_tasks.hpp"
#include "shell/platform/gtk/app/screen_keeper.hpp"
#include "shell/platform/gtk/app/site_data_lock.hpp"
#include "shell/platform/gtk/bridge/page_bridge.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"
#include "shell/platform/gtk/menu/app_menu.hpp"
#include "shell/platform/gtk/window/main_window.hpp"

namespace talmire::shell::gtk {

class GtkPlatform final : public Platform {
 public:
  explicit GtkPlatform(PlatformOptions options) : options_(std::move(options)) {}
  GtkPlatform(const GtkPlatform&) = delete;
  GtkPlatform& operator=(const GtkPlatform&) = delete;
  ~GtkPlatform() override;

  std::expected<Launch, Error> init(const AppContext& context) override;
  std::expected<void, Error> install_menu(const menu::MenuBar& bar) override;
  int run(PlatformHost& host) override;
  std::expected<void, Error> create_window(const WindowConfig& config,
                                           const WebViewSetup& webview) override;
  void end_loop(int status) override;
  bool post_to_loop(UniqueFunction<void()> task) override;
  [[nodiscard]] std::optional<std::string> running_app_name() const override;

 private:
  static void on_activate(GApplication* app, gpointer self);
  void on_window_destroyed(std::string_view label);
  void quit();

  PlatformOptions options_;
  // Declared in the order they are built; destroyed in reverse.
  GObjectPtr<GtkApplication> app_;
  GObjectPtr<GdkTexture> icon_;
  GObjectPtr<WebKitWebContext> web_context_;
  WebKitNetworkSession* session_ = nullptr;  // the engine's default, never released
  std::optional<SiteDataLock> site_data_lock_;
  std::unique_ptr<PageBridge> bridge_;
  std::unique_ptr<AppMenu> menu_;
  std::vector<std::unique_ptr<MainWindow>> windows_;
  std::vector<std::unique_ptr<ScreenKeeper>> screen_keepers_;  // one per window
  LoopTasks tasks_;

  PlatformHost* host_ = nullptr;
  bool handed_over_ = false;
  bool held_ = false;
  bool ending_ = false;
  int status_ = 0;
};

}  // namespace talmire::shell::gtk
