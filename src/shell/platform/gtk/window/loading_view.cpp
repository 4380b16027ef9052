#include "shell/platform/gtk/window/loading_view.hpp"

#include <string>

#include "shell/platform/gtk/glib/signal.hpp"
#include "shell/platform/gtk/window/own_style.hpp"

namespace talmire::shell::gtk {

LoadingView::LoadingView(GtkOverlay* overlay, WebKitWebView* view, std::string_view product_name)
    : overlay_(overlay), view_(view) {
  use_own_style(GTK_WIDGET(overlay_));
  cover_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 24);
  gtk_widget_add_css_class(cover_, kOwnViewClass);
  gtk_widget_add_css_class(cover_, "loading");
  gtk_widget_set_hexpand(cover_, TRUE);
  gtk_widget_set_vexpand(cover_, TRUE);
  // Drawn over the page and taking its pointer events while it loads.
  gtk_widget_set_can_target(cover_, TRUE);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 24);
  words_ = column;
  gtk_widget_set_halign(column, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
  gtk_widget_set_vexpand(column, TRUE);
  const std::string name(product_name);
  GtkWidget* title = gtk_label_new(name.c_str());
  gtk_widget_add_css_class(title, "title-1");
  bar_ = gtk_progress_bar_new();
  gtk_widget_set_size_request(bar_, 320, -1);
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_), 0.0);
  gtk_box_append(GTK_BOX(column), title);
  gtk_box_append(GTK_BOX(column), bar_);
  gtk_box_append(GTK_BOX(cover_), column);
  gtk_overlay_add_overlay(overlay_, cover_);

  // Until the page commits the view shows its background: the loading
  // view's, not white.
  const GdkRGBA dark{15.0F / 255.0F, 18.0F / 255.0F, 23.0F / 255.0F, 1.0F};
  webkit_web_view_set_background_color(view_, &dark);
  progress_handler_ =
      connect_signal<&LoadingView::on_progress>(view_, "notify::estimated-load-progress", this);
  load_handler_ = connect_signal<&LoadingView::on_load_changed>(view_, "load-changed", this);
  // Whichever goes first: the window lets go of its children before its
  // own "destroy".
  connect_signal<&LoadingView::on_destroy>(view_, "destroy", this);
  connect_signal<&LoadingView::on_destroy>(overlay_, "destroy", this);
}

LoadingView::~LoadingView() {
  if (overlay_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(overlay_, this);
}

void LoadingView::end() {
  if (cover_ == nullptr) return;
  g_signal_handler_disconnect(view_, progress_handler_);
  progress_handler_ = 0;
  g_signal_handler_disconnect(view_, load_handler_);
  load_handler_ = 0;
  gtk_overlay_remove_overlay(overlay_, cover_);
  cover_ = nullptr;
  words_ = nullptr;
  bar_ = nullptr;
}

void LoadingView::on_progress(GObject* view, GParamSpec*, gpointer self) {
  auto* me = static_cast<LoadingView*>(self);
  if (me->bar_ == nullptr) return;
  const double progress = webkit_web_view_get_estimated_load_progress(WEBKIT_WEB_VIEW(view));
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(me->bar_), progress);
}

void LoadingView::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* me = static_cast<LoadingView*>(self);
  switch (event) {
    case WEBKIT_LOAD_COMMITTED:
      // The page's content is arriving and nothing of it is drawn yet: a
      // page without a background of its own gets the engine's usual white,
      // under the loading view until the page has loaded. Set after its
      // first picture, it would be painted again (measured in the first
      // read: web compositor 42 against 34 ms of CPU, its other threads 71
      // against 40).
      me->restore_background();
      return;
    case WEBKIT_LOAD_FINISHED:
      // A failed load finishes too, with the failure page's load already
      // under way: the view stays until that page has loaded.
      if (webkit_web_view_is_loading(view) != FALSE) return;
      me->end();
      return;
    case WEBKIT_LOAD_STARTED:
    case WEBKIT_LOAD_REDIRECTED:
      return;
  }
}

void LoadingView::restore_background() const {
  const GdkRGBA white{1.0F, 1.0F, 1.0F, 1.0F};
  webkit_web_view_set_background_color(view_, &white);
}

void LoadingView::on_destroy(GtkWidget*, gpointer self) {
  auto* me = static_cast<LoadingView*>(self);
  if (me->overlay_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(me->view_, me);
  g_signal_handlers_disconnect_by_data(me->overlay_, me);
  me->overlay_ = nullptr;
  me->cover_ = nullptr;
  me->words_ = nullptr;
  me->bar_ = nullptr;
}

}  // namespace talmire::shell::gtk
