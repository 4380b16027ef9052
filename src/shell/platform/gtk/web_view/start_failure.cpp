/*
 * Turns failed loads into the client's own page. Engine errors pass through describe_load_failure,
 * which sorts them into kinds or drops them; TLS failures and callers of show_load_failure bring
 * their kind with them. All three routes end in show_failure_page, which warns and then loads the
 * page. The texts it needs are stored on the view by explain_load_failures, which must therefore
 * run first.
 */
#include "shell/platform/gtk/web_view/start_failure.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "shell/core/warning.hpp"
#include "shell/platform/gtk/glib/signal.hpp"
#include "shell/platform/gtk/web_view/own_pages.hpp"

namespace talmire::shell::gtk {
namespace {

constexpr const char* kStateKey = "talmire-start-failure";

// What a load failure reported by the engine means for the user; nullopt for
// the failures the engine shows no page for either (a cancelled load, one
// interrupted by a policy decision).
std::optional<LoadFailure> describe_load_failure(const GError* error) {
  // With no error to read, the failure keeps its default values.
  if (error == nullptr) return LoadFailure{};
  // The engine shows no page for these either.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) != FALSE ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) != FALSE ||
      g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) != FALSE ||
      g_error_matches(error, WEBKIT_MEDIA_ERROR, WEBKIT_MEDIA_ERROR_WILL_HANDLE_LOAD) != FALSE) {
    return std::nullopt;
  }
  // Starts as other with the engine's message, so an error matched by nothing below still gets a
  // page. A null message becomes empty text.
  LoadFailure failure{LoadFailureKind::other, error->message != nullptr ? error->message : ""};
  // The domain is checked before the code, since codes are only unique within their domain.
  // G_IO_ERROR with G_IO_ERROR_NETWORK_UNREACHABLE gives no_network, for instance.
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CONNECTION_REFUSED:
        failure.kind = LoadFailureKind::refused;
        break;
      case G_IO_ERROR_HOST_NOT_FOUND:
        failure.kind = LoadFailureKind::host_not_found;
        break;
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE:
        failure.kind = LoadFailureKind::no_network;
        break;
      case G_IO_ERROR_TIMED_OUT:
        failure.kind = LoadFailureKind::timed_out;
        break;
      default:
        break;
    }
  } else if (error->domain == G_RESOLVER_ERROR) {
    // Any resolver error counts as an unknown host, whatever its code.
    failure.kind = LoadFailureKind::host_not_found;
  } else if (error->domain == G_TLS_ERROR) {
    failure.kind = LoadFailureKind::tls;
  }
  return failure;
}

void show_failure_page(WebKitWebView* view, const OwnPageTexts& texts, const LoadFailure& failure) {
  const std::string_view name = failure_name(failure.kind);
  warn(Warning::failed_start_page, name);
  show_own_page(view, start_failure_page(texts.app_name, texts.start_address, failure));
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* failing_uri, GError* error,
                        gpointer data) {
  // The failure page itself never gives way to another one.
  if (failing_uri != nullptr && std::string_view(failing_uri) == kOwnPagesAddress) {
    return FALSE;
  }
  const auto failure = describe_load_failure(error);
  // FALSE leaves a dropped error, such as a cancelled load, to the other handlers and the engine.
  if (!failure) return FALSE;
  show_failure_page(view, *static_cast<const OwnPageTexts*>(data), *failure);
  // TRUE marks the failure as handled, which keeps the engine's error page from replacing ours.
  return TRUE;
}

gboolean on_tls_failed(WebKitWebView* view, gchar*, GTlsCertificate*, GTlsCertificateFlags,
                       gpointer data) {
  // The certificate and its flags are not passed on; the failure carries only its kind and an
  // empty detail.
  show_failure_page(view, *static_cast<const OwnPageTexts*>(data), {LoadFailureKind::tls, {}});
  return TRUE;
}

}  // namespace

void show_load_failure(WebKitWebView* view, const LoadFailure& failure) {
  const auto* texts =
      static_cast<const OwnPageTexts*>(g_object_get_data(G_OBJECT(view), kStateKey));
  // Without stored texts nothing is shown and no warning is given.
  if (texts != nullptr) show_failure_page(view, *texts, failure);
}

void explain_load_failures(WebKitWebView* view, std::string_view app_name,
                           std::string_view start_address) {
  // The handlers below share this pointer, and show_load_failure finds the same texts by the key.
  // The view owns them.
  auto* texts = keep_own_page_texts(view, kStateKey, app_name, start_address);
  // If a handler throws, connect_signal's guard answers FALSE: the engine's
  // own error page, then.
  connect_signal<on_load_failed>(view, "load-failed", texts);
  connect_signal<on_tls_failed>(view, "load-failed-with-tls-errors", texts);
}

}  // namespace talmire::shell::gtk
