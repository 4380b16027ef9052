#pragma once
// Keeps the screen on while a game window is in front. While the window is
// active and not minimized, the client asks every way the desktop offers
// not to blank or lock the screen, in this order: the session manager
// (org.gnome.SessionManager), the desktop portal's Inhibit,
// org.freedesktop.ScreenSaver, and the display server itself (on X11 the
// screen saver extension's suspend, on Wayland the compositor's idle
// inhibitor). It lets go of each when the window is no longer active, is
// minimized or closes, and when the application shuts down. A player with a
// gamepad touches no key or pointer for long stretches.
//
// Nothing here waits for a service: the D-Bus asks are asynchronous (see
// bus_inhibitor.hpp). A desktop that offers none of them is told once on
// standard error.

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "shell/platform/gtk/app/bus_inhibitor.hpp"
#include "shell/platform/gtk/app/x11_screen_saver.hpp"

namespace talmire::shell::gtk {

class ScreenKeeper {
 public:
  ScreenKeeper(GtkApplication* app, GtkWindow* window);
  ScreenKeeper(const ScreenKeeper&) = delete;
  ScreenKeeper& operator=(const ScreenKeeper&) = delete;
  ~ScreenKeeper();

 private:
  void update();
  void hold();
  void release();
  // Lets go, and sees the releases leave before the process may end.
  void release_now();
  void watch_surface();
  void tell_if_none();
  static void on_changed(GObject*, GParamSpec*, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_shutdown(GApplication*, gpointer self);

  GtkApplication* app_;  // null once the application has shut down
  GtkWindow* window_;
  GdkSurface* surface_ = nullptr;                    // the window's, while realized
  std::vector<std::unique_ptr<BusInhibition>> bus_;  // in the order asked
  std::unique_ptr<X11ScreenSaver> x11_;              // on X11 with the extension
  bool compositor_ = false;  // on Wayland with the compositor's idle inhibitor
  guint compositor_cookie_ = 0;
  bool holding_ = false;  // asked, and not let go since
  bool told_ = false;     // that the desktop offers nothing, once
};

}  // namespace talmire::shell::gtk
