#include "shell/platform/gtk/web_view/outside_drops.hpp"

#include "shell/platform/gtk/glib/signal.hpp"

namespace talmire::shell::gtk {
namespace {

// A drop has a drag of this process only when it started here, in the page.
bool from_outside(GdkDrop* drop) { return gdk_drop_get_drag(drop) == nullptr; }

gboolean on_accept(GtkDropTargetAsync*, GdkDrop* drop, gpointer) {
  return from_outside(drop) ? TRUE : FALSE;
}

// No action of our own while the pointer moves: the drop is not wanted.
GdkDragAction on_motion(GtkDropTargetAsync*, GdkDrop*, double, double, gpointer) {
  return static_cast<GdkDragAction>(0);
}

// Taken and finished with no action; the engine's own drop target below us
// never hears of it and only sees the drag leave.
gboolean on_drop(GtkDropTargetAsync*, GdkDrop* drop, double, double, gpointer) {
  gdk_drop_finish(drop, static_cast<GdkDragAction>(0));
  return TRUE;
}

}  // namespace

void take_outside_drops(WebKitWebView* view) {
  // Any format; in the capture phase, so that it sees the drop before the
  // engine's drop target on the same widget.
  GtkDropTargetAsync* target = gtk_drop_target_async_new(
      nullptr, static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
  connect_signal<on_accept>(target, "accept", nullptr);
  connect_signal<on_motion>(target, "drag-enter", nullptr);
  connect_signal<on_motion>(target, "drag-motion", nullptr);
  connect_signal<on_drop>(target, "drop", nullptr);
  gtk_widget_add_controller(GTK_WIDGET(view), GTK_EVENT_CONTROLLER(target));
}

}  // namespace talmire::shell::gtk
