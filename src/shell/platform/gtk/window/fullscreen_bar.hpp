#pragma once
// The menu bar gives way in fullscreen: while the window is fullscreen, or
// the page holds fullscreen (an element's requestFullscreen), the bar is
// hidden and the web view gets the whole screen; it comes back when both
// have ended, however they end (Escape, the page's exitFullscreen, F11,
// Toggle Full Screen).

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <array>

namespace talmire::shell::gtk {

class FullscreenBar {
 public:
  // `bar` and `view` are children of `window`; all three outlive this or
  // are destroyed with the window, which this notices (the view's or the
  // window's "destroy", whichever comes first).
  FullscreenBar(GtkWindow* window, WebKitWebView* view, GtkWidget* bar);
  FullscreenBar(const FullscreenBar&) = delete;
  FullscreenBar& operator=(const FullscreenBar&) = delete;
  ~FullscreenBar();

 private:
  static void on_fullscreened(GObject* window, GParamSpec* spec, gpointer self);
  static gboolean on_enter(WebKitWebView* view, gpointer self);
  static gboolean on_leave(WebKitWebView* view, gpointer self);
  static void on_destroy(GtkWidget* window, gpointer self);
  void update();
  void disconnect();

  GtkWindow* window_;
  WebKitWebView* view_;
  GtkWidget* bar_;
  std::array<gulong, 2> window_handlers_{};
  std::array<gulong, 3> view_handlers_{};
  bool page_fullscreen_ = false;
};

}  // namespace talmire::shell::gtk
