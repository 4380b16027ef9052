#include "shell/platform/gtk/window/own_style.hpp"

#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk {
namespace {

// The colours of the failed-start and stopped-game pages; the loading view
// a shade darker, so that a look at the screen tells it from them.
constexpr const char* kCss = R"(
.talmire-own-view { background-color: #14181f; color: #e8eaed; }
.talmire-own-view.loading { background-color: #0f1217; }
.talmire-page-backdrop { background-color: #0f1217; }
.talmire-own-view .title-1 { font-size: 24pt; font-weight: 600; }
.talmire-own-view progressbar > trough { min-height: 6px; background-color: #2a303b; border: none; border-radius: 3px; }
.talmire-own-view progressbar > trough > progress { min-height: 6px; margin: 0; background-color: #3b82f6; border: none; border-radius: 3px; }
.talmire-own-view button { background: #3b82f6; color: #ffffff; border: none; box-shadow: none; padding: 6px 20px; }
.talmire-own-view button.secondary { background: #2a303b; }
.talmire-own-notice { background-color: rgba(20, 24, 31, 0.88); color: #e8eaed; }
.talmire-own-notice .panel { background-color: #14181f; border-radius: 10px; padding: 24px; }
)";

constexpr const char* kInstalledKey = "talmire-own-style";

}  // namespace

void use_own_style(GtkWidget* widget) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  if (display == nullptr || g_object_get_data(G_OBJECT(display), kInstalledKey) != nullptr) return;
  auto provider = adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), kCss, -1);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider.get()),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The display keeps the provider; the mark says it has it.
  g_object_set_data_full(G_OBJECT(display), kInstalledKey, provider.release(), g_object_unref);
}

}  // namespace talmire::shell::gtk
