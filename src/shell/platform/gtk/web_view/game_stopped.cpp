#include "shell/platform/gtk/web_view/game_stopped.hpp"

#include <string>

#include "shell/core/warning.hpp"
#include "shell/page/own_pages.hpp"
#include "shell/platform/gtk/glib/signal.hpp"
#include "shell/platform/gtk/web_view/native_fallback.hpp"
#include "shell/platform/gtk/web_view/own_pages.hpp"

namespace talmire::shell::gtk {
namespace {

constexpr const char* kStateKey = "talmire-game-stopped";
constexpr const char* kExpectedEndKey = "talmire-web-process-end-expected";

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason why,
                               gpointer data) {
  const auto& texts = *static_cast<const OwnPageTexts*>(data);
  if (why == WEBKIT_WEB_PROCESS_TERMINATED_BY_API &&
      g_object_steal_data(G_OBJECT(view), kExpectedEndKey) != nullptr) {
    // The client ended it to load the game again: a fresh start.
    respawn_guard(view).restarted();
    return;
  }
  g_object_set_data(G_OBJECT(view), kExpectedEndKey, nullptr);
  warn(Warning::web_process_ended, why == WEBKIT_WEB_PROCESS_CRASHED
                                       ? "it crashed; showing the reload page"
                                   : why == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                       ? "out of memory; showing the reload page"
                                       : "ended by the client; showing the reload page");
  // A process that cannot stay up gets no new one to explain its end.
  if (!respawn_guard(view).page_may_explain(web_view::RespawnGuard::Clock::now()) &&
      show_native_fallback(view, texts)) {
    warn(Warning::web_process_cannot_stay_up, "explaining without a page");
    return;
  }
  show_own_page(view, game_stopped_page(texts.app_name, texts.start_address));
}

}  // namespace

void explain_web_process_ends(WebKitWebView* view, std::string_view app_name,
                              std::string_view start_address) {
  auto* texts = keep_own_page_texts(view, kStateKey, app_name, start_address);
  static_cast<void>(respawn_guard(view));  // counts commits from the first load on
  connect_signal<on_web_process_terminated>(view, "web-process-terminated", texts);
}

void expect_web_process_end(WebKitWebView* view) {
  g_object_set_data(G_OBJECT(view), kExpectedEndKey, GINT_TO_POINTER(1));
}

}  // namespace talmire::shell::gtk
