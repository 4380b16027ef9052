#include "shell/platform/gtk/menu/about_dialog.hpp"

#include <utility>

#include "shell/platform/gtk/glib/signal.hpp"
#include "shell/platform/gtk/window/toolkit_inspector.hpp"
#include "shell/platform/gtk/window/window_icon.hpp"

namespace talmire::shell::gtk {

AboutDialog::AboutDialog(menu::AboutPanelOptions options, GdkTexture* logo)
    : options_(std::move(options)), logo_(retain(logo)) {}

AboutDialog::~AboutDialog() {
  if (dialog_ != nullptr) {
    g_signal_handlers_disconnect_by_data(dialog_, this);
    gtk_window_destroy(dialog_);
  }
}

void AboutDialog::present(GtkWindow* parent) {
  if (dialog_ == nullptr) {
    GtkWidget* widget = gtk_about_dialog_new();
    auto* about = GTK_ABOUT_DIALOG(widget);
    gtk_about_dialog_set_program_name(about, options_.application_name.c_str());
    gtk_about_dialog_set_version(about, options_.application_version.c_str());
    if (options_.copyright) gtk_about_dialog_set_copyright(about, options_.copyright->c_str());
    if (logo_) gtk_about_dialog_set_logo(about, GDK_PAINTABLE(logo_.get()));
    dialog_ = GTK_WINDOW(widget);
    refuse_toolkit_inspector(dialog_);
    use_window_icon(dialog_, logo_.get());
    gtk_window_set_hide_on_close(dialog_, FALSE);
    connect_signal<&AboutDialog::on_destroy>(widget, "destroy", this);
  }
  gtk_window_set_transient_for(dialog_, parent);
  gtk_window_set_destroy_with_parent(dialog_, TRUE);
  gtk_window_present(dialog_);
}

void AboutDialog::on_destroy(GtkWidget*, gpointer self) {
  static_cast<AboutDialog*>(self)->dialog_ = nullptr;
}

}  // namespace talmire::shell::gtk
