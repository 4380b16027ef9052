#pragma once
// The default window icon: a bitmap compiled into the program, given to
// every window's toplevel surface directly (no icon theme, no files).

#include <gtk/gtk.h>

#include "shell/context/app_context.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk {

// A texture of `icon`; empty when the bitmap is empty or its size does not
// match its dimensions.
[[nodiscard]] GObjectPtr<GdkTexture> icon_texture(const Icon& icon);

// Shows `icon` as `window`'s icon from the moment it is realized.
// `icon` may be null (the desktop's default then).
void use_window_icon(GtkWindow* window, GdkTexture* icon);

}  // namespace talmire::shell::gtk
