#pragma once
// The toolkit's own interactive debugger opens on Ctrl+Shift+I and
// Ctrl+Shift+D (on by default in the desktop settings) and could switch the
// web view's developer tools back on. Our windows swallow those two chords
// before anything else sees them, the page included.

#include <gtk/gtk.h>

namespace talmire::shell::gtk {

void refuse_toolkit_inspector(GtkWindow* window);

}  // namespace talmire::shell::gtk
