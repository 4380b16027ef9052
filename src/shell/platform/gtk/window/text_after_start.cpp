#include "shell/platform/gtk/window/text_after_start.hpp"

#include "shell/platform/gtk/glib/signal.hpp"

namespace talmire::shell::gtk {
namespace {

// Past this the words show whatever the load does: the loading view says
// what is happening, and a load that has not started by now is late anyway.
constexpr guint kLongestWaitMs = 1000;

}  // namespace

TextAfterStart::TextAfterStart(WebKitWebView* view, const std::vector<GtkWidget*>& widgets)
    : view_(retain(view)) {
  for (GtkWidget* widget : widgets) {
    if (widget == nullptr) continue;
    gtk_widget_set_opacity(widget, 0.0);
    // Held, so that a window destroyed before the reveal leaves nothing
    // dangling here.
    widgets_.push_back(retain(widget));
  }
  connect_signal<&TextAfterStart::on_load_changed>(view, "load-changed", this);
  connect_signal<&TextAfterStart::on_terminated>(view, "web-process-terminated", this);
  timer_ = g_timeout_add(kLongestWaitMs, &TextAfterStart::on_timer, this);
}

TextAfterStart::~TextAfterStart() {
  if (timer_ != 0) g_source_remove(timer_);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
}

void TextAfterStart::reveal() {
  if (!waiting_) return;
  waiting_ = false;
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = 0;
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  for (const auto& widget : widgets_) gtk_widget_set_opacity(widget.get(), 1.0);
  widgets_.clear();
}

// Every load begins with STARTED, a failed one included.
void TextAfterStart::on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self) {
  static_cast<TextAfterStart*>(self)->reveal();
}

void TextAfterStart::on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                   gpointer self) {
  static_cast<TextAfterStart*>(self)->reveal();
}

gboolean TextAfterStart::on_timer(gpointer self) {
  auto* me = static_cast<TextAfterStart*>(self);
  // The source ends with this call's FALSE.
  me->timer_ = 0;
  me->reveal();
  return G_SOURCE_REMOVE;
}

}  // namespace talmire::shell::gtk
