#include "shell/platform/gtk/web_view/isolation_gate.hpp"

#include <optional>
#include <string_view>

#include "shell/core/warning.hpp"
#include "shell/page/cross_origin_isolation.hpp"
#include "shell/page/own_pages.hpp"
#include "shell/platform/gtk/glib/signal.hpp"
#include "shell/platform/gtk/web_view/start_failure.hpp"

namespace talmire::shell::gtk {
namespace {

// Enough of an address to tell which one it was; the rest is the page's.
constexpr int kAddressShown = 200;

std::optional<std::string_view> header(SoupMessageHeaders* headers, const char* name) {
  if (headers == nullptr) return std::nullopt;
  const char* value = soup_message_headers_get_one(headers, name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
  const char* uri = response != nullptr ? webkit_uri_response_get_uri(response) : nullptr;
  SoupMessageHeaders* headers =
      response != nullptr ? webkit_uri_response_get_http_headers(response) : nullptr;
  const FrameResponse frame{
      .address = uri != nullptr ? std::string_view(uri) : std::string_view(),
      .main_frame =
          webkit_response_policy_decision_is_main_frame_main_resource(response_decision) != FALSE,
      .opener_policy = header(headers, "Cross-Origin-Opener-Policy"),
      .embedder_policy = header(headers, "Cross-Origin-Embedder-Policy"),
  };
  // The client's own pages are shown at that address (alternate HTML): should
  // the engine ever ask about them, they are the one exception.
  if (frame.main_frame && frame.address == kOwnPagesAddress) return FALSE;
  if (judge_frame_response(frame) != FrameVerdict::refused) return FALSE;  // decided elsewhere

  webkit_policy_decision_ignore(decision);
  warn(Warning::not_isolated_refused,
       {frame.main_frame ? "main-frame " : "subframe ",
        std::string_view(uri != nullptr ? uri : "(no address)").substr(0, kAddressShown)});
  if (frame.main_frame) show_load_failure(view, LoadFailure{LoadFailureKind::not_isolated, {}});
  return TRUE;
}

}  // namespace

void refuse_documents_without_isolation(WebKitWebView* view) {
  connect_signal<on_decide_policy>(view, "decide-policy", nullptr);
}

}  // namespace talmire::shell::gtk
