#include "shell/platform/gtk/web_view/native_fallback.hpp"

#include <memory>
#include <string>

#include "shell/page/own_pages.hpp"
#include "shell/platform/gtk/glib/signal.hpp"

namespace talmire::shell::gtk {
namespace {

constexpr const char* kGuardKey = "talmire-respawn-guard";
constexpr const char* kFallbackKey = "talmire-native-fallback";

void on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<web_view::RespawnGuard*>(data)->committed();
}

// What the Reload button needs; owned by the button.
struct ReloadTarget {
  WebKitWebView* view;  // outlives the button: both are in one box
  GtkWidget* content;   // the box's child that holds the view (or the view)
  std::string start_address;
};

void on_reload(GtkButton* button, gpointer data) {
  const auto& target = *static_cast<ReloadTarget*>(data);
  WebKitWebView* view = target.view;
  const std::string address = target.start_address;  // the button goes below
  respawn_guard(view).restarted();
  auto* panel = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(view), kFallbackKey));
  g_object_set_data(G_OBJECT(view), kFallbackKey, nullptr);
  gtk_widget_set_visible(target.content, TRUE);
  gtk_widget_grab_focus(GTK_WIDGET(view));
  if (panel != nullptr) {
    gtk_box_remove(GTK_BOX(gtk_widget_get_parent(panel)), panel);
  }
  static_cast<void>(button);
  webkit_web_view_load_uri(view, address.c_str());
}

GtkWidget* wrapped_label(const std::string& text, const char* css_class) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 50);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  if (css_class != nullptr) gtk_widget_add_css_class(label, css_class);
  return label;
}

}  // namespace

web_view::RespawnGuard& respawn_guard(WebKitWebView* view) {
  if (auto* guard =
          static_cast<web_view::RespawnGuard*>(g_object_get_data(G_OBJECT(view), kGuardKey))) {
    return *guard;
  }
  auto* guard = new web_view::RespawnGuard();
  g_object_set_data_full(G_OBJECT(view), kGuardKey, guard,
                         [](gpointer data) { delete static_cast<web_view::RespawnGuard*>(data); });
  connect_signal<on_load_changed>(view, "load-changed", guard);
  return *guard;
}

bool show_native_fallback(WebKitWebView* view, const OwnPageTexts& texts) {
  // The panel takes the place of the box's child that holds the view (the
  // view itself, or what layers the client's own views over it).
  GtkWidget* content = GTK_WIDGET(view);
  GtkWidget* parent = gtk_widget_get_parent(content);
  while (parent != nullptr && !GTK_IS_BOX(parent)) {
    content = parent;
    parent = gtk_widget_get_parent(parent);
  }
  if (parent == nullptr) return false;
  if (g_object_get_data(G_OBJECT(view), kFallbackKey) != nullptr) return true;  // shown already
  const auto words = game_stopped_texts(texts.app_name);
  GtkWidget* panel = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_name(panel, "talmire-native-fallback");
  gtk_widget_set_hexpand(panel, TRUE);
  gtk_widget_set_vexpand(panel, TRUE);
  gtk_widget_set_halign(panel, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(panel, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(panel), wrapped_label(words.heading, "title-2"));
  gtk_box_append(GTK_BOX(panel), wrapped_label(words.body, nullptr));
  gtk_box_append(GTK_BOX(panel), wrapped_label(words.hint, nullptr));
  GtkWidget* button = gtk_button_new_with_label(words.button.c_str());
  gtk_widget_set_halign(button, GTK_ALIGN_START);
  auto target = std::make_unique<ReloadTarget>(ReloadTarget{view, content, texts.start_address});
  g_signal_connect_data(
      button, "clicked", G_CALLBACK(on_reload), target.release(),
      [](gpointer data, GClosure*) { delete static_cast<ReloadTarget*>(data); }, GConnectFlags{});
  gtk_box_append(GTK_BOX(panel), button);
  gtk_box_insert_child_after(GTK_BOX(parent), panel, content);
  gtk_widget_set_visible(content, FALSE);
  g_object_set_data(G_OBJECT(view), kFallbackKey, panel);
  gtk_widget_grab_focus(button);
  return true;
}

}  // namespace talmire::shell::gtk
