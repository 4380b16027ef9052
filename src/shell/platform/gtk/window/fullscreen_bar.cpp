#include "shell/platform/gtk/window/fullscreen_bar.hpp"

#include "shell/platform/gtk/glib/signal.hpp"

namespace talmire::shell::gtk {

FullscreenBar::FullscreenBar(GtkWindow* window, WebKitWebView* view, GtkWidget* bar)
    : window_(window), view_(view), bar_(bar) {
  window_handlers_ = {
      connect_signal<&FullscreenBar::on_fullscreened>(window_, "notify::fullscreened", this),
      connect_signal<&FullscreenBar::on_destroy>(window_, "destroy", this)};
  // Before the engine's own handler asks for a fullscreen window, so that
  // the page's element takes the screen in one step.
  view_handlers_ = {connect_signal<&FullscreenBar::on_enter>(view_, "enter-fullscreen", this),
                    connect_signal<&FullscreenBar::on_leave>(view_, "leave-fullscreen", this),
                    connect_signal<&FullscreenBar::on_destroy>(view_, "destroy", this)};
  update();
}

FullscreenBar::~FullscreenBar() { disconnect(); }

void FullscreenBar::disconnect() {
  if (window_ == nullptr) return;
  for (const gulong id : window_handlers_) g_signal_handler_disconnect(window_, id);
  for (const gulong id : view_handlers_) g_signal_handler_disconnect(view_, id);
  window_ = nullptr;
  view_ = nullptr;
  bar_ = nullptr;
}

void FullscreenBar::update() {
  if (window_ == nullptr) return;
  const bool fullscreen = page_fullscreen_ || gtk_window_is_fullscreen(window_) != FALSE;
  gtk_widget_set_visible(bar_, fullscreen ? FALSE : TRUE);
}

void FullscreenBar::on_fullscreened(GObject*, GParamSpec*, gpointer self) {
  static_cast<FullscreenBar*>(self)->update();
}

gboolean FullscreenBar::on_enter(WebKitWebView*, gpointer self) {
  auto* me = static_cast<FullscreenBar*>(self);
  me->page_fullscreen_ = true;
  me->update();
  return FALSE;  // the engine makes the window fullscreen
}

gboolean FullscreenBar::on_leave(WebKitWebView*, gpointer self) {
  auto* me = static_cast<FullscreenBar*>(self);
  me->page_fullscreen_ = false;
  me->update();
  return FALSE;  // the engine restores the window
}

// The window lets go of its children before it emits its own "destroy":
// whichever of the two goes first, both are still there now.
void FullscreenBar::on_destroy(GtkWidget*, gpointer self) {
  static_cast<FullscreenBar*>(self)->disconnect();
}

}  // namespace talmire::shell::gtk
