#include "shell/platform/gtk/app/screen_keeper.hpp"

#include <cstdio>

#include "shell/platform/gtk/glib/signal.hpp"

namespace talmire::shell::gtk {
namespace {

constexpr const char* kReason = "A game is being played";

}  // namespace

ScreenKeeper::ScreenKeeper(GtkApplication* app, GtkWindow* window) : app_(app), window_(window) {
  connect_signal<&ScreenKeeper::on_changed>(window_, "notify::is-active", this);
  connect_signal<&ScreenKeeper::on_realize>(window_, "realize", this);
  connect_signal<&ScreenKeeper::on_destroy>(window_, "destroy", this);
  // After shutdown the application can no longer inhibit or let go.
  connect_signal<&ScreenKeeper::on_shutdown>(app_, "shutdown", this);
  if (gtk_widget_get_realized(GTK_WIDGET(window_)) != FALSE) watch_surface();
  update();
}

ScreenKeeper::~ScreenKeeper() {
  release();
  if (app_ != nullptr) g_signal_handlers_disconnect_by_data(app_, this);
  if (surface_ != nullptr) g_signal_handlers_disconnect_by_data(surface_, this);
  if (window_ != nullptr) g_signal_handlers_disconnect_by_data(window_, this);
}

void ScreenKeeper::watch_surface() {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
  if (surface == nullptr || surface == surface_) return;
  if (surface_ != nullptr) g_signal_handlers_disconnect_by_data(surface_, this);
  surface_ = surface;
  connect_signal<&ScreenKeeper::on_changed>(surface_, "notify::state", this);
}

void ScreenKeeper::update() {
  if (app_ == nullptr) return;
  bool wanted = window_ != nullptr && gtk_window_is_active(window_) != FALSE;
  if (wanted && surface_ != nullptr && GDK_IS_TOPLEVEL(surface_) &&
      (gdk_toplevel_get_state(GDK_TOPLEVEL(surface_)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0) {
    wanted = false;
  }
  if (wanted && cookie_ == 0) {
    cookie_ = gtk_application_inhibit(app_, window_, GTK_APPLICATION_INHIBIT_IDLE, kReason);
    // 0: the desktop offers no way to keep the screen on; nothing to undo.
    if (cookie_ == 0 && !told_) {
      told_ = true;
      std::fputs("talmire: the desktop offers no way to keep the screen on\n", stderr);
    }
  } else if (!wanted) {
    release();
  }
}

void ScreenKeeper::release() {
  if (cookie_ == 0 || app_ == nullptr) return;
  gtk_application_uninhibit(app_, cookie_);
  cookie_ = 0;
}

void ScreenKeeper::on_changed(GObject*, GParamSpec*, gpointer self) {
  static_cast<ScreenKeeper*>(self)->update();
}

void ScreenKeeper::on_realize(GtkWidget*, gpointer self) {
  auto* me = static_cast<ScreenKeeper*>(self);
  me->watch_surface();
  me->update();
}

void ScreenKeeper::on_shutdown(GApplication*, gpointer self) {
  auto* me = static_cast<ScreenKeeper*>(self);
  me->release();
  g_signal_handlers_disconnect_by_data(me->app_, me);
  me->app_ = nullptr;
}

void ScreenKeeper::on_destroy(GtkWidget*, gpointer self) {
  auto* me = static_cast<ScreenKeeper*>(self);
  const bool held = me->holding();
  me->release();
  // The last window's close ends the process soon after: the release must
  // have left before then, not only be queued.
  GDBusConnection* bus =
      me->app_ != nullptr ? g_application_get_dbus_connection(G_APPLICATION(me->app_)) : nullptr;
  if (held && bus != nullptr && g_dbus_connection_flush_sync(bus, nullptr, nullptr) == FALSE) {
    std::fputs("talmire: could not tell the desktop that the screen may sleep again\n", stderr);
  }
  if (me->surface_ != nullptr) g_signal_handlers_disconnect_by_data(me->surface_, me);
  g_signal_handlers_disconnect_by_data(me->window_, me);
  me->surface_ = nullptr;
  me->window_ = nullptr;
}

}  // namespace talmire::shell::gtk
