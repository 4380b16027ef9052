#include "shell/platform/gtk/web_view/autoplay.hpp"

#include <memory>
#include <utility>

#include "shell/platform/gtk/glib/glib_ptr.hpp"
#include "shell/platform/gtk/glib/signal.hpp"

namespace talmire::shell::gtk {
namespace {

constexpr const char* kStateKey = "talmire-autoplay";

struct Autoplay {
  std::function<bool(std::string_view)> at;
  GObjectPtr<WebKitWebsitePolicies> policies;
};

// The engine asks for every frame's navigations; the policies count only for
// the main frame's (the autoplay policy of a page is its top document's).
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request =
      action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  const auto* autoplay = static_cast<const Autoplay*>(data);
  if (uri == nullptr || !autoplay->at(uri)) return FALSE;  // the engine's default
  webkit_policy_decision_use_with_policies(decision, autoplay->policies.get());
  return TRUE;
}

}  // namespace

void play_sound_at_once(WebKitWebView* view, std::function<bool(std::string_view)> autoplay_at) {
  if (!autoplay_at) return;
  auto owned = std::make_unique<Autoplay>(
      Autoplay{std::move(autoplay_at), adopt(webkit_website_policies_new_with_policies(
                                           "autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr))});
  Autoplay* autoplay = owned.get();
  g_object_set_data_full(G_OBJECT(view), kStateKey, owned.release(), [](gpointer p) {
    std::default_delete<Autoplay>{}(static_cast<Autoplay*>(p));
  });
  connect_signal<on_decide_policy>(view, "decide-policy", autoplay);
}

}  // namespace talmire::shell::gtk
