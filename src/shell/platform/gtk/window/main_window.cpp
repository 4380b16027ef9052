#include "shell/platform/gtk/window/main_window.hpp"

#include <cmath>

#include "shell/core/warning.hpp"
#include "shell/platform/gtk/glib/signal.hpp"
#include "shell/platform/gtk/window/content_size.hpp"
#include "shell/platform/gtk/window/own_style.hpp"
#include "shell/platform/gtk/window/toolkit_inspector.hpp"
#include "shell/platform/gtk/window/window_icon.hpp"

namespace talmire::shell::gtk {
namespace {

constexpr const char* kWebViewKey = "talmire-web-view";

int pixels(double logical) { return static_cast<int>(std::lround(logical)); }

// The application's menu bar as a widget at the top of the window, unless
// the desktop shows application menus itself. Null when there is none.
GtkWidget* make_menu_bar(GtkApplication* app) {
  GMenuModel* model = gtk_application_get_menubar(app);
  if (model == nullptr) return nullptr;
  gboolean shell_shows = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-shell-shows-menubar", &shell_shows, nullptr);
  if (shell_shows != FALSE) return nullptr;
  return gtk_popover_menu_bar_new_from_model(model);
}

}  // namespace

MainWindow::MainWindow(GtkApplication* app, const WindowConfig& config, WebKitWebView* view,
                       GdkTexture* icon, const std::vector<MenuKey>& keys,
                       DestroyedHandler on_destroyed)
    : config_(config), on_destroyed_(std::move(on_destroyed)) {
  GtkWidget* widget = gtk_application_window_new(app);
  window_ = GTK_WINDOW(widget);
  // The menu bar is ours to place (above the content), so that its height
  // is known before the window first takes its size.
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(widget), FALSE);
  gtk_window_set_title(window_, config.title.c_str());
  gtk_window_set_decorated(window_, config.decorations ? TRUE : FALSE);
  gtk_window_set_resizable(window_, config.resizable ? TRUE : FALSE);
  gtk_window_set_deletable(window_, config.closable ? TRUE : FALSE);
  use_window_icon(window_, icon);
  refuse_toolkit_inspector(window_);
  // The page first, then the menu's keys and F10.
  keys_ = std::make_unique<KeyRouter>(window_, view, keys);
  if (!open_menu_bar_after_page(window_))
    warn(Warning::menu_bar_key_first, "F10 reaches the menu bar before the page");

  // The minimum belongs to the content, so that the page never gets less
  // than it; the window adds its menu bar on top.
  GtkWidget* content = GTK_WIDGET(view);
  gtk_widget_set_hexpand(content, TRUE);
  gtk_widget_set_vexpand(content, TRUE);
  gtk_widget_set_size_request(content, config.min_width ? pixels(*config.min_width) : -1,
                              config.min_height ? pixels(*config.min_height) : -1);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* menu_bar = make_menu_bar(app);
  if (menu_bar != nullptr) gtk_box_append(GTK_BOX(box), menu_bar);
  // The page, with the client's own views over it.
  GtkWidget* overlay = gtk_overlay_new();
  gtk_widget_add_css_class(overlay, kPageBackdropClass);
  gtk_overlay_set_child(GTK_OVERLAY(overlay), content);
  gtk_box_append(GTK_BOX(box), overlay);
  gtk_window_set_child(window_, box);
  loading_ = std::make_unique<LoadingView>(GTK_OVERLAY(overlay), view, config.title);
  not_responding_ =
      std::make_unique<NotRespondingNotice>(GTK_OVERLAY(overlay), view, config.title, config.url);
  text_after_start_ =
      std::make_unique<TextAfterStart>(view, std::vector<GtkWidget*>{menu_bar, loading_->words()});
  g_object_set_data(G_OBJECT(widget), kWebViewKey, view);

  if (menu_bar != nullptr)
    fullscreen_bar_ = std::make_unique<FullscreenBar>(window_, view, menu_bar);

  connect_signal<&MainWindow::on_destroy>(widget, "destroy", this);
}

void MainWindow::show() {
  if (window_ == nullptr) return;
  // The settings' size is the content's (the page's viewport).
  fit_window_to_content(window_, GTK_WIDGET(web_view_of(window_)), pixels(config_.width),
                        pixels(config_.height));
  if (config_.maximized) gtk_window_maximize(window_);
  if (config_.fullscreen) gtk_window_fullscreen(window_);
  if (config_.visible) gtk_window_present(window_);
}

MainWindow::~MainWindow() {
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_window_destroy(window_);
  }
}

void MainWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  me->window_ = nullptr;
  if (me->on_destroyed_) me->on_destroyed_(me->config_.label);
}

WebKitWebView* web_view_of(GtkWindow* window) {
  if (window == nullptr) return nullptr;
  return static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(window), kWebViewKey));
}

}  // namespace talmire::shell::gtk
