/*
 * Builds a hidden panel over the page, then shows or hides it as WebKit reports that the web
 * process has stopped or resumed answering. A reload crosses the main loop in stages: the click
 * ends the process, the termination signal queues an idle callback, and that callback loads the
 * start address. The flags waiting_ and reloading_ carry the user's choice between these
 * callbacks. The signal handlers and the idle source hold a raw pointer to the object, so both the
 * destructor and on_destroy cut the view's and overlay's handlers and drop a queued load.
 */
#include "shell/platform/gtk/window/not_responding.hpp"

#include "shell/core/warning.hpp"
#include "shell/platform/gtk/glib/signal.hpp"
#include "shell/platform/gtk/web_view/game_stopped.hpp"
#include "shell/platform/gtk/window/own_style.hpp"

namespace talmire::shell::gtk {

NotRespondingNotice::NotRespondingNotice(GtkOverlay* overlay, WebKitWebView* view,
                                         std::string_view app_name, std::string_view start_address)
    : overlay_(overlay), view_(view), start_address_(start_address) {
  use_own_style(GTK_WIDGET(overlay_));
  notice_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_add_css_class(notice_, "talmire-own-notice");
  gtk_widget_add_css_class(notice_, kOwnViewClass);
  gtk_widget_set_hexpand(notice_, TRUE);
  gtk_widget_set_vexpand(notice_, TRUE);

  GtkWidget* panel = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
  gtk_widget_add_css_class(panel, "panel");
  gtk_widget_set_halign(panel, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(panel, GTK_ALIGN_CENTER);
  gtk_widget_set_vexpand(panel, TRUE);
  const std::string heading = std::string(app_name) + " is not responding";
  GtkWidget* title = gtk_label_new(heading.c_str());
  gtk_widget_add_css_class(title, "title-1");
  GtkWidget* text = gtk_label_new(
      "The game has stopped answering. Wait for it to catch up, or reload it to start again.");
  gtk_label_set_wrap(GTK_LABEL(text), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(text), 48);
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  GtkWidget* wait = gtk_button_new_with_mnemonic("_Wait");
  gtk_widget_add_css_class(wait, "secondary");
  GtkWidget* reload = gtk_button_new_with_mnemonic("_Reload");
  reload_ = reload;
  gtk_box_append(GTK_BOX(buttons), wait);
  gtk_box_append(GTK_BOX(buttons), reload);
  gtk_box_append(GTK_BOX(panel), title);
  gtk_box_append(GTK_BOX(panel), text);
  gtk_box_append(GTK_BOX(panel), buttons);
  gtk_box_append(GTK_BOX(notice_), panel);
  // Hidden before it joins the overlay, so the page stays uncovered and clickable until the first
  // hang.
  gtk_widget_set_visible(notice_, FALSE);
  gtk_overlay_add_overlay(overlay_, notice_);

  connect_signal<&NotRespondingNotice::on_wait>(wait, "clicked", this);
  connect_signal<&NotRespondingNotice::on_reload>(reload, "clicked", this);
  connect_signal<&NotRespondingNotice::on_responsive>(view_, "notify::is-web-process-responsive",
                                                      this);
  // After the stopped-game page's handler, which the view got first.
  connect_signal<&NotRespondingNotice::on_terminated>(view_, "web-process-terminated", this);
  // Whichever goes first: the window lets go of its children before its
  // own "destroy".
  connect_signal<&NotRespondingNotice::on_destroy>(view_, "destroy", this);
  connect_signal<&NotRespondingNotice::on_destroy>(overlay_, "destroy", this);
}

// The queued load is removed before the early return because its callback would use this object
// after it is gone. A null overlay_ means on_destroy has already run, and the widget pointers must
// not be touched.
NotRespondingNotice::~NotRespondingNotice() {
  if (reload_source_ != 0) g_source_remove(reload_source_);
  if (overlay_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(overlay_, this);
  // The buttons' handlers go with the notice's widgets.
  gtk_overlay_remove_overlay(overlay_, notice_);
}

void NotRespondingNotice::show() {
  // The widget's own visibility is the record of whether the notice is up, so a repeated call
  // neither warns again nor takes the focus back from the Wait button.
  if (notice_ == nullptr || gtk_widget_get_visible(notice_) != FALSE) return;
  warn(Warning::not_responding_shown,
       "the page's web process is not responding; showing the notice");
  gtk_widget_set_visible(notice_, TRUE);
  // Keys go to the notice, not to the frozen page.
  if (reload_ != nullptr) gtk_widget_grab_focus(reload_);
}

void NotRespondingNotice::hide() {
  // on_terminated calls this for a process that ends without a hang too; returning here keeps the
  // focus where it was when no notice was up.
  if (notice_ == nullptr || gtk_widget_get_visible(notice_) == FALSE) return;
  gtk_widget_set_visible(notice_, FALSE);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// For example: false shows the notice, Wait sets waiting_ and hides it, another false changes
// nothing, true clears waiting_, and the next false shows it again.
void NotRespondingNotice::on_responsive(GObject* view, GParamSpec*, gpointer self) {
  auto* me = static_cast<NotRespondingNotice*>(self);
  if (webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(view)) != FALSE) {
    me->waiting_ = false;  // this hang is over; the next one shows the notice again
    me->hide();
  } else if (!me->waiting_) {
    me->show();
  }
}

void NotRespondingNotice::on_wait(GtkButton*, gpointer self) {
  auto* me = static_cast<NotRespondingNotice*>(self);
  me->waiting_ = true;
  me->hide();
}

void NotRespondingNotice::on_reload(GtkButton*, gpointer self) {
  auto* me = static_cast<NotRespondingNotice*>(self);
  me->hide();
  me->waiting_ = false;
  warn(Warning::unresponsive_process_ended, "loading the game again");
  // The start address loads once the engine has told that the process
  // ended; that end is not explained with the stopped-game page.
  me->reloading_ = true;
  expect_web_process_end(me->view_);
  // Comes last, so that reloading_ is already set when on_terminated tests it.
  webkit_web_view_terminate_web_process(me->view_);
}

// Runs for any end of the web process. After a crash reloading_ is false, so the notice closes and
// no load is queued here.
void NotRespondingNotice::on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer self) {
  auto* me = static_cast<NotRespondingNotice*>(self);
  me->hide();
  me->waiting_ = false;
  if (!me->reloading_ || me->reload_source_ != 0) return;
  me->reloading_ = false;
  // Once the engine is done with the ended process: a load asked for from
  // inside its signal does not take.
  me->reload_source_ = g_idle_add(&NotRespondingNotice::on_reload_due, me);
}

gboolean NotRespondingNotice::on_reload_due(gpointer self) {
  auto* me = static_cast<NotRespondingNotice*>(self);
  // Returning G_SOURCE_REMOVE destroys this source, so its id is cleared first; otherwise the
  // destructor would later try to remove a source that no longer exists.
  me->reload_source_ = 0;
  if (me->view_ != nullptr) webkit_web_view_load_uri(me->view_, me->start_address_.c_str());
  return G_SOURCE_REMOVE;
}

// Connected to both the view and the overlay. The first to go disconnects both while their
// pointers are still valid, then clears them, which tells the destructor that nothing is left to
// undo.
void NotRespondingNotice::on_destroy(GtkWidget*, gpointer self) {
  auto* me = static_cast<NotRespondingNotice*>(self);
  if (me->overlay_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(me->view_, me);
  g_signal_handlers_disconnect_by_data(me->overlay_, me);
  if (me->reload_source_ != 0) g_source_remove(me->reload_source_);
  me->reload_source_ = 0;
  me->overlay_ = nullptr;
  me->view_ = nullptr;
  me->notice_ = nullptr;
  me->reload_ = nullptr;
}

}  // namespace talmire::shell::gtk
