#pragma once
// The client's own loading view, over the web view from the window's first
// frame until the first page has loaded (or the failed-start page, when the
// load fails): a dark background like the client's own pages, the product's
// name, and a bar that follows the engine's load progress. Until that page
// commits, the web view's own background is as dark, so no white shows
// before the page draws; at its commit, before the page's first picture,
// it becomes the engine's usual white, which the loading view hides until
// the page has loaded. Changing it later would have the engine paint the
// page again while the game starts. It is a widget of the client's, not a
// page: nothing in it can call the bridge.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string_view>

namespace talmire::shell::gtk {

class LoadingView {
 public:
  // Puts the view over `view` in `overlay` (which owns the widgets).
  LoadingView(GtkOverlay* overlay, WebKitWebView* view, std::string_view product_name);
  LoadingView(const LoadingView&) = delete;
  LoadingView& operator=(const LoadingView&) = delete;
  ~LoadingView();

  [[nodiscard]] bool shown() const noexcept { return cover_ != nullptr; }
  // The product's name and the bar, over the view's own background.
  [[nodiscard]] GtkWidget* words() const noexcept { return words_; }

 private:
  void end();
  void restore_background() const;
  static void on_progress(GObject* view, GParamSpec*, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  GtkOverlay* overlay_;
  WebKitWebView* view_;
  GtkWidget* cover_ = nullptr;  // owned by the overlay while shown
  GtkWidget* words_ = nullptr;  // in the cover
  GtkWidget* bar_ = nullptr;
  gulong progress_handler_ = 0;
  gulong load_handler_ = 0;
};

}  // namespace talmire::shell::gtk
