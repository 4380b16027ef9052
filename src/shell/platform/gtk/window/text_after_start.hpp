#pragma once
// The window's own words (the menu bar, the loading view's name and bar)
// join it once the web view's load has started, not in its first frame.
// With software GL the first text a window draws costs about 70 ms of
// shader compiling on the main thread, and the web process's first messages
// wait behind that frame: the page's first request came 1.15x later than a
// bare web view's. The widgets stay laid out, only transparent, so nothing
// moves when they appear.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <vector>

#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk {

class TextAfterStart {
 public:
  // Makes `widgets` (null ones are skipped) transparent until `view`'s load
  // has started, its web process has gone, or a second has passed.
  TextAfterStart(WebKitWebView* view, const std::vector<GtkWidget*>& widgets);
  TextAfterStart(const TextAfterStart&) = delete;
  TextAfterStart& operator=(const TextAfterStart&) = delete;
  ~TextAfterStart();

 private:
  void reveal();
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static gboolean on_timer(gpointer self);

  GObjectPtr<WebKitWebView> view_;
  std::vector<GObjectPtr<GtkWidget>> widgets_;
  guint timer_ = 0;
  bool waiting_ = true;
};

}  // namespace talmire::shell::gtk
