#include "shell/platform/gtk/web_view/external_browser.hpp"

#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk {

bool opens_in_browser(std::string_view uri) {
  auto scheme = GCharPtr(g_uri_parse_scheme(std::string(uri).c_str()));
  if (!scheme) return false;
  return g_ascii_strcasecmp(scheme.get(), "http") == 0 ||
         g_ascii_strcasecmp(scheme.get(), "https") == 0;
}

void open_in_browser(const char* uri, GtkWidget* parent) {
  auto launch = adopt(gdk_display_get_app_launch_context(gtk_widget_get_display(parent)));
  g_app_info_launch_default_for_uri_async(
      uri, G_APP_LAUNCH_CONTEXT(launch.get()), nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        GErrorSlot ignored;
        g_app_info_launch_default_for_uri_finish(result, ignored.out());
      },
      nullptr);
}

}  // namespace talmire::shell::gtk
