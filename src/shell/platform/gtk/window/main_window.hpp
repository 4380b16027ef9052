#pragma once
// One application window with its web view filling the content area, made
// from the window settings.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context/app_context.hpp"
#include "shell/platform/gtk/window/fullscreen_bar.hpp"
#include "shell/platform/gtk/window/key_router.hpp"
#include "shell/platform/gtk/window/loading_view.hpp"
#include "shell/platform/gtk/window/not_responding.hpp"
#include "shell/platform/gtk/window/text_after_start.hpp"

namespace talmire::shell::gtk {

class MainWindow {
 public:
  // Called once the window has been destroyed (by the user or the desktop).
  using DestroyedHandler = std::function<void(std::string_view label)>;

  // Puts `view` (floating) into a new window of `app`, not yet realized or
  // shown. Does not load anything. `keys` are the menu's, run when the page
  // leaves them unhandled.
  MainWindow(GtkApplication* app, const WindowConfig& config, WebKitWebView* view, GdkTexture* icon,
             const std::vector<MenuKey>& keys, DestroyedHandler on_destroyed);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  // Destroys the window if it still exists, without calling the handler.
  ~MainWindow();

  // Sizes the window from the settings and shows it unless they hide it.
  // Realizing its renderer takes about 240 ms on software GL: a load
  // started before this runs its web process's start-up meanwhile.
  void show();

  [[nodiscard]] GtkWindow* window() const noexcept { return window_; }
  [[nodiscard]] bool alive() const noexcept { return window_ != nullptr; }

 private:
  static void on_destroy(GtkWidget* widget, gpointer self);

  WindowConfig config_;
  GtkWindow* window_ = nullptr;  // owned by GTK's list of toplevels
  DestroyedHandler on_destroyed_;
  std::unique_ptr<FullscreenBar> fullscreen_bar_;  // while there is a menu bar
  std::unique_ptr<KeyRouter> keys_;
  std::unique_ptr<LoadingView> loading_;
  std::unique_ptr<NotRespondingNotice> not_responding_;
  std::unique_ptr<TextAfterStart> text_after_start_;
};

// The web view that a window shows (null for windows that are not ours).
[[nodiscard]] WebKitWebView* web_view_of(GtkWindow* window);

}  // namespace talmire::shell::gtk
