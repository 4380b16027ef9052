#include "shell/platform/gtk/web_view/web_view_factory.hpp"

#include <string>
#include <string_view>

#include "shell/core/warning.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"
#include "shell/platform/gtk/glib/signal.hpp"
#include "shell/platform/gtk/web_view/autoplay.hpp"
#include "shell/platform/gtk/web_view/context_menu.hpp"
#include "shell/platform/gtk/web_view/engine_features.hpp"
#include "shell/platform/gtk/web_view/external_browser.hpp"
#include "shell/platform/gtk/web_view/game_stopped.hpp"
#include "shell/platform/gtk/web_view/hidden_page_pace.hpp"
#include "shell/platform/gtk/web_view/isolation_gate.hpp"
#include "shell/platform/gtk/web_view/outside_drops.hpp"
#include "shell/platform/gtk/web_view/server_silence.hpp"
#include "shell/platform/gtk/web_view/start_failure.hpp"
#include "shell/web_view/launch_pace.hpp"

namespace talmire::shell::gtk {
namespace {

// Shared workers and service workers run in a global of their own that the
// engine never isolates (measured: crossOriginIsolated false, with
// SharedArrayBuffer there once the process has it), and no decision of the
// UI's sees their scripts: with shared memory on, they are off.
std::expected<void, Error> keep_unisolated_workers_out(WebKitSettings* settings) {
  for (const char* feature : {"SharedWorker", "ServiceWorkers"}) {
    if (!turn_off_feature(settings, feature)) {
      return std::unexpected(Error{std::string("the web engine has no switch for ") + feature +
                                   "; a build for isolated pages cannot keep them out"});
    }
  }
  return {};
}

std::expected<GObjectPtr<WebKitSettings>, Error> make_settings(const WindowConfig& config,
                                                               const PlatformOptions& options) {
  auto settings = adopt(webkit_settings_new());
  if (options.cross_origin_isolated) {
    if (auto kept = keep_unisolated_workers_out(settings.get()); !kept) {
      return std::unexpected(kept.error());
    }
  }
  webkit_settings_set_enable_javascript(settings.get(), config.javascript_disabled ? FALSE : TRUE);
  // The inspector is on only when the window settings ask for it.
  webkit_settings_set_enable_developer_extras(settings.get(),
                                              config.devtools.value_or(false) ? TRUE : FALSE);
  if (config.user_agent) webkit_settings_set_user_agent(settings.get(), config.user_agent->c_str());
  if (config.background_throttling == BackgroundThrottling::Disabled) {
    if (auto kept = keep_pace_while_hidden(settings.get()); !kept) {
      warn(Warning::hidden_page_slowed, kept.error().description);
    }
  }
  return settings;
}

GObjectPtr<WebKitUserContentManager> make_content_manager(const WebViewSetup& setup) {
  auto manager = adopt(webkit_user_content_manager_new());
  for (const auto& source : setup.init_scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager.get(), script);
    webkit_user_script_unref(script);
  }
  return manager;
}

// A request for a new window: http(s) goes to the default browser, anything
// else is refused; nothing opens inside the app. At most one launch per
// user gesture and one a second (LaunchPace), however many the page asks for.
void send_away(WebKitWebView* view, WebKitNavigationAction* action) {
  static web_view::LaunchPace pace;  // main thread only
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri == nullptr || !opens_in_browser(uri)) return;
  if (!pace.allow(webkit_navigation_action_is_user_gesture(action) != FALSE,
                  web_view::LaunchPace::Clock::now())) {
    return;
  }
  open_in_browser(uri, GTK_WIDGET(view));
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      send_away(view, webkit_navigation_policy_decision_get_navigation_action(
                          WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      // A response the view cannot show would become a download.
      if (webkit_response_policy_decision_is_mime_type_supported(
              WEBKIT_RESPONSE_POLICY_DECISION(decision)) == FALSE) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    default:
      return FALSE;
  }
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  send_away(view, action);
  return nullptr;
}

gboolean on_inspector_open(WebKitWebInspector*, gpointer) { return TRUE; }

}  // namespace

std::expected<WebKitWebView*, Error> make_web_view(WebKitWebContext* context,
                                                   WebKitNetworkSession* session,
                                                   const WindowConfig& config,
                                                   const WebViewSetup& setup,
                                                   const PlatformOptions& options) {
  auto settings = make_settings(config, options);
  if (!settings) return std::unexpected(settings.error());
  auto content = make_content_manager(setup);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "network-session", session, "settings", settings->get(),
                                            "user-content-manager", content.get(), nullptr));
  connect_signal<on_decide_policy>(view, "decide-policy", nullptr);
  connect_signal<on_create>(view, "create", nullptr);
  trim_context_menus(view);
  explain_load_failures(view, config.title, config.url);
  stop_silent_loads(view, options.server_silence_limit);
  // After the handlers above: a response they take (a download refused) is
  // not judged, and a refused one has stopped the silence limit.
  if (options.cross_origin_isolated) refuse_documents_without_isolation(view);
  play_sound_at_once(view, setup.autoplay_at);
  explain_web_process_ends(view, config.title, config.url);
  if (config.drag_drop_enabled) take_outside_drops(view);
  if (!config.devtools.value_or(false)) {
    connect_signal<on_inspector_open>(webkit_web_view_get_inspector(view), "open-window", nullptr);
  }
  return view;
}

}  // namespace talmire::shell::gtk
