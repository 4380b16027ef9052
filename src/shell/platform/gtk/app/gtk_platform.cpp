#include "shell/platform/gtk/app/gtk_platform.hpp"

#include <cstdlib>
#include <string>

#include "shell/core/thread_check.hpp"
#include "shell/platform/gtk/app/game_trust.hpp"
#include "shell/platform/gtk/app/single_instance.hpp"
#include "shell/platform/gtk/bridge/wire/process_settings.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"
#include "shell/platform/gtk/glib/signal.hpp"
#include "shell/platform/gtk/web_view/web_view_factory.hpp"
#include "shell/platform/gtk/window/window_icon.hpp"

namespace talmire::shell::gtk {
namespace {

std::string no_display_description() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
    return "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  }
  const std::string name = x11 != nullptr && *x11 != '\0' ? x11 : wayland;
  return "cannot open display '" + name + "'";
}

// The engine's site-data folder of `session`, locked for this process.
std::expected<SiteDataLock, Error> lock_site_data(WebKitNetworkSession* session,
                                                  const std::string& product) {
  const char* folder = webkit_website_data_manager_get_base_data_directory(
      webkit_network_session_get_website_data_manager(session));
  if (folder == nullptr) return std::unexpected(Error{"the engine keeps no site-data folder"});
  if (g_mkdir_with_parents(folder, 0700) != 0) {
    return std::unexpected(Error{std::string("cannot create the site-data folder ") + folder});
  }
  return SiteDataLock::take(folder, product);
}

// Cookies kept in the site-data folder, beside the page's other storage:
// the engine keeps them in memory only unless told where to store them.
void keep_cookies(WebKitNetworkSession* session) {
  const char* folder = webkit_website_data_manager_get_base_data_directory(
      webkit_network_session_get_website_data_manager(session));
  const GCharPtr file(g_build_filename(folder, "cookies.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session),
                                               file.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
  // The app keeps no files of its own: every download is refused.
  webkit_download_cancel(download);
}

}  // namespace

GtkPlatform::~GtkPlatform() {
  tasks_.close();
  windows_.clear();
  if (session_ != nullptr)
    g_signal_handlers_disconnect_by_func(session_, reinterpret_cast<gpointer>(&on_download_started),
                                         nullptr);
  if (app_) g_signal_handlers_disconnect_by_data(app_.get(), this);
}

std::expected<Launch, Error> GtkPlatform::init(const AppContext& context) {
  if (app_) return std::unexpected(Error{"the windowing runtime is already set up"});
  // Where the engine keeps the site data: one stable folder per program.
  const auto& package = context.package_info.package_name;
  if (!package.empty()) g_set_prgname(package.c_str());
  if (!context.config.product_name.empty())
    g_set_application_name(context.config.product_name.c_str());

  if (gtk_init_check() == FALSE) return std::unexpected(Error{no_display_description()});

  const auto& id = context.config.identifier;
  const char* app_id = g_application_id_is_valid(id.c_str()) != FALSE ? id.c_str() : nullptr;
  // Unique under the configuration's identifier: a second launch in the same
  // desktop session hands over to the first. Registered now, so that the
  // menu can be installed before the loop runs.
  app_ = adopt(gtk_application_new(app_id, G_APPLICATION_DEFAULT_FLAGS));
  auto launch = register_or_hand_over(G_APPLICATION(app_.get()));
  if (!launch || *launch == Launch::HandedOver) {
    if (launch) handed_over_ = true;
    return launch;
  }

  icon_ = icon_texture(context.default_window_icon);

  web_context_ = adopt(webkit_web_context_new());
  // What every web process gets as it starts, before any of them does.
  webkit_web_context_set_web_process_extensions_initialization_user_data(
      web_context_.get(),
      wire::encode_process_settings({.shared_memory = options_.cross_origin_isolated}));

  session_ = webkit_network_session_get_default();
  // Before anything loads: no second engine may open the same site data.
  auto lock = lock_site_data(session_, context.config.product_name);
  if (!lock) return std::unexpected(lock.error());
  site_data_lock_.emplace(std::move(*lock));
  keep_cookies(session_);
  if (auto trusted = trust_certificate_for_game_host(session_, options_.game_host,
                                                     options_.trusted_certificate_pem);
      !trusted) {
    return std::unexpected(trusted.error());
  }
  connect_signal<on_download_started>(session_, "download-started", nullptr);

  auto bridge =
      PageBridge::create(web_context_.get(), [this](IncomingCall call, Responder responder) {
        if (host_ != nullptr && !ending_) host_->on_call(std::move(call), std::move(responder));
      });
  if (!bridge) return std::unexpected(bridge.error());
  bridge_ = std::move(*bridge);
  return Launch::Run;
}

std::expected<void, Error> GtkPlatform::install_menu(const menu::MenuBar& bar) {
  if (!app_ || handed_over_) return std::unexpected(Error{"the windowing runtime is not set up"});
  auto menu = AppMenu::install(app_.get(), bar, icon_.get(), [this] { quit(); });
  if (!menu) return std::unexpected(menu.error());
  menu_ = std::move(*menu);
  return {};
}

int GtkPlatform::run(PlatformHost& host) {
  TALMIRE_REQUIRE_MAIN_THREAD();
  if (!app_ || handed_over_) return 1;
  if (ending_) return status_;  // ended before it ran
  host_ = &host;
  connect_signal<&GtkPlatform::on_activate>(app_.get(), "activate", this);
  // No arguments: the process's own are never looked at.
  static_cast<void>(g_application_run(G_APPLICATION(app_.get()), 0, nullptr));
  tasks_.close();
  ending_ = true;
  return status_;
}

void GtkPlatform::on_activate(GApplication* app, gpointer self) {
  auto* me = static_cast<GtkPlatform*>(self);
  if (me->ending_) return;
  if (me->held_) {
    // A later launch handed over to this instance: show the windows.
    for (const auto& window : me->windows_) {
      if (window->alive()) gtk_window_present(window->window());
    }
    return;
  }
  // The loop runs until the core ends it, not until the last window goes.
  g_application_hold(app);
  me->held_ = true;
  me->host_->on_ready();
}

std::expected<void, Error> GtkPlatform::create_window(const WindowConfig& config,
                                                      const WebViewSetup& webview) {
  TALMIRE_REQUIRE_MAIN_THREAD();
  if (!app_ || handed_over_) return std::unexpected(Error{"the windowing runtime is not set up"});
  auto made = make_web_view(web_context_.get(), session_, config, webview, options_);
  if (!made) return std::unexpected(made.error());
  WebKitWebView* view = *made;
  bridge_->attach(view, config.label, webview.label);
  windows_.push_back(std::make_unique<MainWindow>(
      app_.get(), config, view, icon_.get(), menu_ ? menu_->keys() : std::vector<MenuKey>{},
      [this](std::string_view label) { on_window_destroyed(label); }));
  screen_keepers_.push_back(std::make_unique<ScreenKeeper>(app_.get(), windows_.back()->window()));
  // Loaded before the window is shown, so that the web process starts
  // while the window realizes its renderer (about 240 ms with software GL).
  // Not on a display without a seat (a headless compositor): the engine
  // reads the keyboard's modifiers when a running page's window becomes
  // active, and with no keyboard GDK reports a critical.
  MainWindow& window = *windows_.back();
  const bool load_first =
      gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window.window()))) != nullptr;
  if (!load_first) window.show();
  webkit_web_view_load_uri(view, config.url.c_str());
  if (load_first) window.show();
  return {};
}

void GtkPlatform::on_window_destroyed(std::string_view label) {
  if (ending_ || host_ == nullptr) return;
  host_->on_window_destroyed(label);
}

void GtkPlatform::quit() {
  if (ending_) return;
  if (host_ != nullptr) host_->on_will_terminate();
  end_loop(0);
}

void GtkPlatform::end_loop(int status) {
  TALMIRE_REQUIRE_MAIN_THREAD();
  if (ending_ || !app_) return;
  ending_ = true;
  status_ = status;
  tasks_.close();
  if (held_) {
    held_ = false;
    g_application_release(G_APPLICATION(app_.get()));
  }
  g_application_quit(G_APPLICATION(app_.get()));
}

std::optional<std::string> GtkPlatform::running_app_name() const {
  // The name the desktop shows for the running application (set in init()
  // to the product name); GLib falls back to the program's name.
  const char* name = g_get_application_name();
  if (name == nullptr) return std::nullopt;
  return std::string(name);
}

bool GtkPlatform::post_to_loop(UniqueFunction<void()> task) { return tasks_.post(std::move(task)); }

}  // namespace talmire::shell::gtk
