#pragma once
// The window settings' size is the page's: the window takes its menu bar and
// its own title bar (drawn by the client on Wayland) on top of it.

#include <gtk/gtk.h>

namespace talmire::shell::gtk {

// Gives `window` (not yet shown; `content` inside it) the default size at
// which `content` gets `width` x `height`. Realizes the window, so that the
// title bar it draws itself, if any, is there to be measured.
void fit_window_to_content(GtkWindow* window, GtkWidget* content, int width, int height);

}  // namespace talmire::shell::gtk
