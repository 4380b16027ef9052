/*
 * Turns raw RGBA pixels into a texture and sets it on a window's surface each time the window is
 * realized, since the surface does not exist before then.
 */
#include "shell/platform/gtk/window/window_icon.hpp"

#include "shell/platform/gtk/glib/signal.hpp"

namespace talmire::shell::gtk {
namespace {

void apply_icon(GtkWidget* widget, gpointer data) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  if (surface == nullptr || !GDK_IS_TOPLEVEL(surface)) return;
  // A one-element list on the stack, enough for the length of the call.
  GList icons{data, nullptr, nullptr};
  gdk_toplevel_set_icon_list(GDK_TOPLEVEL(surface), &icons);
}

}  // namespace

GObjectPtr<GdkTexture> icon_texture(const Icon& icon) {
  // Widened before multiplying, so that the product is not computed in a narrower type.
  const std::size_t expected = std::size_t{icon.width} * icon.height * 4;
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != expected) return {};
  // g_bytes_new copies the pixels, so the texture does not depend on `icon` staying alive.
  auto bytes = GBytesPtr(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
  return adopt(gdk_memory_texture_new(static_cast<int>(icon.width), static_cast<int>(icon.height),
                                      GDK_MEMORY_R8G8B8A8, bytes.get(),
                                      std::size_t{icon.width} * 4));
}

void use_window_icon(GtkWindow* window, GdkTexture* icon) {
  if (icon == nullptr) return;
  // The window holds a reference for as long as it may be realized again.
  g_object_set_data_full(G_OBJECT(window), "talmire-window-icon", g_object_ref(icon),
                         g_object_unref);
  connect_signal<apply_icon>(window, "realize", icon, G_CONNECT_AFTER);
}

}  // namespace talmire::shell::gtk
