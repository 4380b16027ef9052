#pragma once
// The About dialog: what the core's about panel options hold (the name, the
// version, and a copyright line when the configuration has one), with the
// application's picture.

#include <gtk/gtk.h>

#include "shell/menu/about.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk {

class AboutDialog {
 public:
  AboutDialog(menu::AboutPanelOptions options, GdkTexture* logo);
  AboutDialog(const AboutDialog&) = delete;
  AboutDialog& operator=(const AboutDialog&) = delete;
  ~AboutDialog();

  // Shows the dialog over `parent` (may be null); one at a time.
  void present(GtkWindow* parent);

 private:
  static void on_destroy(GtkWidget* widget, gpointer self);

  menu::AboutPanelOptions options_;
  GObjectPtr<GdkTexture> logo_;
  GtkWindow* dialog_ = nullptr;  // owned by GTK's list of toplevels
};

}  // namespace talmire::shell::gtk
