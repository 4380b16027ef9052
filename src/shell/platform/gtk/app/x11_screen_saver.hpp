#pragma once
// The X server's own screen saver held off while the game is in front:
// the MIT-SCREEN-SAVER extension's suspend (version 1.1 and later), which
// stops the server's saver and its display power management from coming
// on. The server counts suspends per client, so a client that ends lets go
// by itself. Also the window's X11 id, which the D-Bus services are told.

#include <gdk/gdk.h>

#include <memory>

namespace talmire::shell::gtk {

class X11ScreenSaver {
 public:
  // For `display` when it is an X11 display whose server offers the
  // suspend; null otherwise (Wayland, or no such extension).
  [[nodiscard]] static std::unique_ptr<X11ScreenSaver> of(GdkDisplay* display);
  X11ScreenSaver(const X11ScreenSaver&) = delete;
  X11ScreenSaver& operator=(const X11ScreenSaver&) = delete;
  // Resumes the saver if this suspended it.
  ~X11ScreenSaver();

  void suspend(bool suspended);

 private:
  explicit X11ScreenSaver(GdkDisplay* display);

  GdkDisplay* display_;  // one reference of our own
  bool suspended_ = false;
};

// The X11 id of `surface`'s window; 0 when it is not an X11 surface.
[[nodiscard]] unsigned long x11_window_id(GdkSurface* surface);

}  // namespace talmire::shell::gtk
