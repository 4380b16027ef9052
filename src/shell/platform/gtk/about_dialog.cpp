/*
 * Shows one About dialog at a time: present builds it on first use and raises the same window
 * while it is open. Closing destroys the window, on_destroy then clears dialog_, and the next
 * present builds a new one.
 */
#include "shell/platform/gtk/about_dialog.hpp"

#include "shell/platform/gtk/signal.hpp"
#include "shell/platform/gtk/toolkit_inspector.hpp"
#include "shell/platform/gtk/window_icon.hpp"

namespace talmire::shell::gtk {

AboutDialog::AboutDialog(menu::AboutData data, GdkTexture* logo) : data_(std::move(data)) {
  if (logo != nullptr) logo_ = GDK_TEXTURE(g_object_ref(logo));
}

AboutDialog::~AboutDialog() {
  if (dialog_ != nullptr) {
    // Disconnected first, so that destroying the window does not call back into this object during
    // its own destruction.
    g_signal_handlers_disconnect_by_data(dialog_, this);
    gtk_window_destroy(dialog_);
  }
  if (logo_ != nullptr) g_object_unref(logo_);
}

void AboutDialog::present(GtkWindow* parent) {
  if (dialog_ == nullptr) {
    GtkWidget* widget = gtk_about_dialog_new();
    auto* about = GTK_ABOUT_DIALOG(widget);
    gtk_about_dialog_set_program_name(about, data_.name.c_str());
    gtk_about_dialog_set_version(about, data_.version.c_str());
    if (data_.copyright) gtk_about_dialog_set_copyright(about, data_.copyright->c_str());
    if (logo_ != nullptr) gtk_about_dialog_set_logo(about, GDK_PAINTABLE(logo_));
    dialog_ = GTK_WINDOW(widget);
    refuse_toolkit_inspector(dialog_);
    use_window_icon(dialog_, logo_);
    gtk_window_set_hide_on_close(dialog_, FALSE);
    connect_signal(widget, "destroy", &AboutDialog::on_destroy, this);
  }
  // Set on each call, because a dialog still open may be shown over another parent than before.
  gtk_window_set_transient_for(dialog_, parent);
  gtk_window_set_destroy_with_parent(dialog_, TRUE);
  gtk_window_present(dialog_);
}

void AboutDialog::on_destroy(GtkWidget*, gpointer self) {
  static_cast<AboutDialog*>(self)->dialog_ = nullptr;
}

}  // namespace talmire::shell::gtk
