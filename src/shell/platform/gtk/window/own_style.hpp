#pragma once
// The look of the client's own views drawn over the page (the loading view,
// the not-responding notice): the dark colours of its own pages.

#include <gtk/gtk.h>

namespace talmire::shell::gtk {

// The style class of a view of the client's own.
inline constexpr const char* kOwnViewClass = "talmire-own-view";

// The style class of what lies behind the page: dark, where the toolkit's
// light window background would show while the page has drawn nothing.
inline constexpr const char* kPageBackdropClass = "talmire-page-backdrop";

// Adds the style to `widget`'s display (once per display).
void use_own_style(GtkWidget* widget);

}  // namespace talmire::shell::gtk
