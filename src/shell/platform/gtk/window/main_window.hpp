#pragma once
// One application window with its web view filling the content area, made
// from the window settings.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/context/app_context.hpp"
#include "shell/platform/gtk/window/fullscreen_bar.hpp"

namespace talmire::shell::gtk {

class MainWindow {
 public:
  // Called once the window has been destroyed (by the user or the desktop).
  using DestroyedHandler = std::function<void(std::string_view label)>;

  // Puts `view` (floating) into a new window of `app` and shows the window
  // unless the settings hide it. Does not load anything.
  MainWindow(GtkApplication* app, const WindowConfig& config, WebKitWebView* view, GdkTexture* icon,
             DestroyedHandler on_destroyed);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  // Destroys the window if it still exists, without calling the handler.
  ~MainWindow();

  [[nodiscard]] GtkWindow* window() const noexcept { return window_; }
  [[nodiscard]] bool alive() const noexcept { return window_ != nullptr; }

 private:
  static void on_destroy(GtkWidget* widget, gpointer self);

  std::string label_;
  GtkWindow* window_ = nullptr;  // owned by GTK's list of toplevels
  DestroyedHandler on_destroyed_;
  std::unique_ptr<FullscreenBar> fullscreen_bar_;  // while there is a menu bar
};

// The web view that a window shows (null for windows that are not ours).
[[nodiscard]] WebKitWebView* web_view_of(GtkWindow* window);

}  // namespace talmire::shell::gtk
