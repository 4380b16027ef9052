#pragma once
// The About dialog: the application's name and version (and a copyright
// line when the configuration has one).

#include <gtk/gtk.h>

#include "shell/menu/menu_model.hpp"

namespace talmire::shell::gtk {

class AboutDialog {
 public:
  AboutDialog(menu::AboutData data, GdkTexture* logo);
  AboutDialog(const AboutDialog&) = delete;
  AboutDialog& operator=(const AboutDialog&) = delete;
  ~AboutDialog();

  // Shows the dialog over `parent` (may be null); one at a time.
  void present(GtkWindow* parent);

 private:
  static void on_destroy(GtkWidget* widget, gpointer self);

  menu::AboutData data_;
  GdkTexture* logo_ = nullptr;   // strong reference
  GtkWindow* dialog_ = nullptr;  // owned by GTK's list of toplevels
};

}  // namespace talmire::shell::gtk
