#pragma once
// Keeps the screen on while a game window is in front: while the window is
// active (and not minimized) the application asks the desktop not to blank
// or lock the screen (GtkApplication's idle inhibition), and lets go when
// the window is no longer active, is minimized or closes. A player with a
// gamepad touches no key or pointer for long stretches.

#include <gtk/gtk.h>

namespace talmire::shell::gtk {

class ScreenKeeper {
 public:
  ScreenKeeper(GtkApplication* app, GtkWindow* window);
  ScreenKeeper(const ScreenKeeper&) = delete;
  ScreenKeeper& operator=(const ScreenKeeper&) = delete;
  ~ScreenKeeper();

  [[nodiscard]] bool holding() const noexcept { return cookie_ != 0; }

 private:
  void update();
  void release();
  void watch_surface();
  static void on_changed(GObject*, GParamSpec*, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_shutdown(GApplication*, gpointer self);

  GtkApplication* app_;  // null once the application has shut down
  GtkWindow* window_;
  GdkSurface* surface_ = nullptr;  // the window's, while realized
  guint cookie_ = 0;               // the inhibition held, 0 for none
  bool told_ = false;              // that the desktop refused, once
};

}  // namespace talmire::shell::gtk
