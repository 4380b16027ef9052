#pragma once
// Hands addresses the app does not show itself to the user's default browser.

#include <gtk/gtk.h>

#include <string_view>

namespace talmire::shell::gtk {

// True for the schemes the default browser gets (http and https).
[[nodiscard]] bool opens_in_browser(std::string_view uri);

// Opens `uri` in the default browser, launched from `parent`'s display.
// Failures are the desktop's to show; nothing opens inside the app.
void open_in_browser(const char* uri, GtkWidget* parent);

}  // namespace talmire::shell::gtk
