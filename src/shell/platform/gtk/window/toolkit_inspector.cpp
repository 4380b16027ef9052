/*
 * Adds a key controller to a window that claims two shortcuts by returning TRUE, which ends the
 * key's propagation.
 */
#include "shell/platform/gtk/window/toolkit_inspector.hpp"

#include "shell/platform/gtk/glib/signal.hpp"

namespace talmire::shell::gtk {
namespace {

gboolean on_key_pressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state,
                        gpointer) {
  constexpr auto chord = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  if ((state & chord) != chord) return FALSE;
  // With Shift held the key value normally arrives as a capital, so it is lowered first.
  const guint key = gdk_keyval_to_lower(keyval);
  return key == GDK_KEY_i || key == GDK_KEY_d ? TRUE : FALSE;
}

}  // namespace

void refuse_toolkit_inspector(GtkWindow* window) {
  GtkEventController* keys = gtk_event_controller_key_new();
  // The capture phase runs from the window down, ahead of the focused widget.
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  connect_signal<on_key_pressed>(keys, "key-pressed", nullptr);
  gtk_widget_add_controller(GTK_WIDGET(window), keys);  // the window owns it
}

}  // namespace talmire::shell::gtk
