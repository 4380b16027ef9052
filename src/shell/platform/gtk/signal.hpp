#pragma once
// Typed signal connection without GLib's casting macros.

#include <glib-object.h>

namespace talmire::shell::gtk {

template <typename Handler>
gulong connect_signal(gpointer instance, const char* signal, Handler* handler, gpointer data,
                      GConnectFlags flags = static_cast<GConnectFlags>(0)) {
  // GLib calls every handler through the generic callback type.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(handler), data,
                               nullptr, flags);
}

}  // namespace talmire::shell::gtk
