#include "shell/platform/gtk/app/screen_keeper.hpp"

#include "shell/core/warning.hpp"
#include "shell/platform/gtk/glib/signal.hpp"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/wayland/gdkwayland.h>
#endif

namespace talmire::shell::gtk {
namespace {

constexpr const char* kReason = "A game is being played";

// Whether `display` is a Wayland compositor's that offers the idle
// inhibitor. GtkApplication then takes that for an idle inhibition and asks
// no D-Bus service (which it would do synchronously).
bool compositor_inhibits(GdkDisplay* display) {
#ifdef GDK_WINDOWING_WAYLAND
  return display != nullptr && GDK_IS_WAYLAND_DISPLAY(display) &&
         gdk_wayland_display_query_registry(display, "zwp_idle_inhibit_manager_v1") != FALSE;
#else
  static_cast<void>(display);
  return false;
#endif
}

}  // namespace

ScreenKeeper::ScreenKeeper(GtkApplication* app, GtkWindow* window) : app_(app), window_(window) {
  if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_))) {
    for (const auto kind :
         {BusInhibitor::SessionManager, BusInhibitor::Portal, BusInhibitor::ScreenSaver}) {
      bus_.push_back(std::make_unique<BusInhibition>(bus, kind, [this](bool) { tell_if_none(); }));
    }
  }
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  x11_ = X11ScreenSaver::of(display);
  compositor_ = compositor_inhibits(display);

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
  bool wanted = app_ != nullptr && window_ != nullptr && gtk_window_is_active(window_) != FALSE;
  if (wanted && surface_ != nullptr && GDK_IS_TOPLEVEL(surface_) &&
      (gdk_toplevel_get_state(GDK_TOPLEVEL(surface_)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0) {
    wanted = false;
  }
  if (wanted) {
    hold();
  } else {
    release();
  }
}

void ScreenKeeper::hold() {
  if (holding_) return;
  holding_ = true;
  const char* id = g_application_get_application_id(G_APPLICATION(app_));
  const char* name = g_get_application_name();
  const InhibitRequest request{.app_id = id != nullptr ? id : "",
                               .app_name = name != nullptr ? name : "",
                               .reason = kReason,
                               .x11_window = x11_window_id(surface_)};
  for (const auto& inhibition : bus_) inhibition->hold(request);
  if (x11_) x11_->suspend(true);
  // Only with the window's surface there: without one GtkApplication
  // would ask the session manager instead, synchronously.
  if (compositor_ && compositor_cookie_ == 0 && surface_ != nullptr) {
    compositor_cookie_ =
        gtk_application_inhibit(app_, window_, GTK_APPLICATION_INHIBIT_IDLE, kReason);
  }
  tell_if_none();
}

void ScreenKeeper::release() {
  if (!holding_) return;
  holding_ = false;
  for (const auto& inhibition : bus_) inhibition->release();
  if (x11_) x11_->suspend(false);
  if (compositor_cookie_ != 0 && app_ != nullptr) {
    gtk_application_uninhibit(app_, compositor_cookie_);
  }
  compositor_cookie_ = 0;
}

void ScreenKeeper::release_now() {
  const bool held = holding_;
  release();
  // The process may end soon after: the releases must have left by then,
  // not only be queued. Writing them to the bus waits for no service.
  GDBusConnection* bus =
      app_ != nullptr ? g_application_get_dbus_connection(G_APPLICATION(app_)) : nullptr;
  if (held && !bus_.empty() && bus != nullptr &&
      g_dbus_connection_flush_sync(bus, nullptr, nullptr) == FALSE) {
    warn(Warning::screen_release_failed, "the release may not have reached the session bus");
  }
}

void ScreenKeeper::tell_if_none() {
  if (told_ || !holding_ || x11_ || compositor_cookie_ != 0) return;
  for (const auto& inhibition : bus_) {
    const auto offered = inhibition->offered();
    if (!offered || *offered) return;  // not answered yet, or taken
  }
  told_ = true;
  warn(Warning::screen_keeping_unavailable);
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
  me->release_now();
  g_signal_handlers_disconnect_by_data(me->app_, me);
  me->app_ = nullptr;
}

void ScreenKeeper::on_destroy(GtkWidget*, gpointer self) {
  auto* me = static_cast<ScreenKeeper*>(self);
  me->release_now();
  if (me->surface_ != nullptr) g_signal_handlers_disconnect_by_data(me->surface_, me);
  g_signal_handlers_disconnect_by_data(me->window_, me);
  me->surface_ = nullptr;
  me->window_ = nullptr;
}

}  // namespace talmire::shell::gtk
