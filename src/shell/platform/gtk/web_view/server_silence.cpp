#include "shell/platform/gtk/web_view/server_silence.hpp"

#include <memory>
#include <string_view>

#include "shell/core/warning.hpp"
#include "shell/page/own_pages.hpp"
#include "shell/platform/gtk/glib/signal.hpp"
#include "shell/platform/gtk/web_view/start_failure.hpp"

namespace talmire::shell::gtk {
namespace {

constexpr const char* kStateKey = "talmire-server-silence";

// One per view, freed with it.
struct Watch {
  WebKitWebView* view;
  std::chrono::seconds limit;
  guint timer = 0;

  void stop() {
    if (timer != 0) g_source_remove(timer);
    timer = 0;
  }
  ~Watch() { stop(); }
};

gboolean on_silence(gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  watch->timer = 0;  // this source ends now
  warn(Warning::server_silent, "the game server sent nothing in ",
       static_cast<long long>(watch->limit.count()), " s; stopping the load");
  webkit_web_view_stop_loading(watch->view);
  show_load_failure(watch->view, LoadFailure{LoadFailureKind::no_answer, {}});
  return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
    case WEBKIT_LOAD_REDIRECTED: {
      // A redirect is an answer; the place it leads to gets a limit of its own.
      watch->stop();
      const char* uri = webkit_web_view_get_uri(view);
      if (uri != nullptr && std::string_view(uri) == kOwnPagesAddress) return;
      watch->timer =
          g_timeout_add_seconds(static_cast<guint>(watch->limit.count()), &on_silence, watch);
      return;
    }
    case WEBKIT_LOAD_COMMITTED:
    case WEBKIT_LOAD_FINISHED:
      watch->stop();
      return;
  }
}

// The server's response (its status and headers) is an answer, whatever
// the body's pace; the engine commits the page only once enough of the body
// is there.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE &&
      webkit_response_policy_decision_is_main_frame_main_resource(
          WEBKIT_RESPONSE_POLICY_DECISION(decision)) != FALSE) {
    static_cast<Watch*>(data)->stop();
  }
  return FALSE;  // decided elsewhere
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  static_cast<Watch*>(data)->stop();
  return FALSE;
}

}  // namespace

void stop_silent_loads(WebKitWebView* view, std::chrono::seconds limit) {
  auto owned = std::make_unique<Watch>(Watch{view, limit});
  Watch* watch = owned.get();
  g_object_set_data_full(G_OBJECT(view), kStateKey, owned.release(),
                         [](gpointer p) { std::default_delete<Watch>{}(static_cast<Watch*>(p)); });
  connect_signal<on_load_changed>(view, "load-changed", watch);
  connect_signal<on_load_failed>(view, "load-failed", watch);
  connect_signal<on_decide_policy>(view, "decide-policy", watch);
}

}  // namespace talmire::shell::gtk
