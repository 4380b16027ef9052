#pragma once
// Says so when the page's web process stops responding (the engine's
// is-web-process-responsive turns false, as when a script loops forever):
// a notice of the client's own over the frozen game, "<name> is not
// responding", with Wait and Reload. Wait hides it until the next hang;
// Reload ends that web process and loads the start address. When the
// process answers again the notice goes by itself. One notice per hang,
// never a dialog.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>
#include <string_view>

namespace talmire::shell::gtk {

class NotRespondingNotice {
 public:
  // Watches `view` and puts the notice over it in `overlay` when needed.
  NotRespondingNotice(GtkOverlay* overlay, WebKitWebView* view, std::string_view app_name,
                      std::string_view start_address);
  NotRespondingNotice(const NotRespondingNotice&) = delete;
  NotRespondingNotice& operator=(const NotRespondingNotice&) = delete;
  ~NotRespondingNotice();

 private:
  void show();
  void hide();
  static void on_responsive(GObject* view, GParamSpec*, gpointer self);
  static void on_wait(GtkButton*, gpointer self);
  static void on_reload(GtkButton*, gpointer self);
  static gboolean on_reload_due(gpointer self);
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason why,
                            gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  GtkOverlay* overlay_;
  WebKitWebView* view_;
  std::string start_address_;
  GtkWidget* notice_ = nullptr;  // owned by the overlay
  GtkWidget* reload_ = nullptr;
  bool waiting_ = false;     // Wait chosen during this hang
  bool reloading_ = false;   // Reload chosen: load once the process has ended
  guint reload_source_ = 0;  // that load, due on the loop
};

}  // namespace talmire::shell::gtk
