#include "shell/platform/gtk/app/x11_screen_saver.hpp"

#include <gdk/x11/gdkx.h>
// After Xlib's own headers, which gdkx.h brings.
#include <X11/extensions/scrnsaver.h>

namespace talmire::shell::gtk {

std::unique_ptr<X11ScreenSaver> X11ScreenSaver::of(GdkDisplay* display) {
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (XScreenSaverQueryExtension(xdisplay, &event_base, &error_base) == False ||
      XScreenSaverQueryVersion(xdisplay, &major, &minor) == 0 || major < 1 ||
      (major == 1 && minor < 1)) {
    return nullptr;
  }
  return std::unique_ptr<X11ScreenSaver>(new X11ScreenSaver(display));
}

X11ScreenSaver::X11ScreenSaver(GdkDisplay* display)
    : display_(GDK_DISPLAY(g_object_ref(display))) {}

X11ScreenSaver::~X11ScreenSaver() {
  suspend(false);
  g_object_unref(display_);
}

void X11ScreenSaver::suspend(bool suspended) {
  if (suspended == suspended_) return;
  suspended_ = suspended;
  Display* xdisplay = gdk_x11_display_get_xdisplay(display_);
  XScreenSaverSuspend(xdisplay, suspended ? True : False);
  // Out now: GDK flushes only when it next has something of its own to send.
  XFlush(xdisplay);
}

unsigned long x11_window_id(GdkSurface* surface) {
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return 0;
  return gdk_x11_surface_get_xid(surface);
}

}  // namespace talmire::shell::gtk
