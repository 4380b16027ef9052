#include "shell/platform/gtk/game_stopped.hpp"

#include <cstdio>
#include <memory>
#include <string>

#include "shell/page/start_failure_page.hpp"
#include "shell/platform/gtk/signal.hpp"

namespace talmire::shell::gtk {
namespace {

constexpr const char* kStateKey = "talmire-game-stopped";

struct State {
  std::string app_name;
  std::string start_address;
};

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason why,
                               gpointer data) {
  const auto& state = *static_cast<const State*>(data);
  std::fprintf(stderr, "talmire: the page's web process ended (%s); showing the reload page\n",
               why == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
               : why == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory"
                                                                 : "ended by the client");
  const std::string page = game_stopped_page(state.app_name, state.start_address);
  const std::string address(kStartFailureAddress);
  // Served at an address that no access rule admits: it has no bridge rights.
  webkit_web_view_load_alternate_html(view, page.c_str(), address.c_str(), nullptr);
}

}  // namespace

void explain_web_process_ends(WebKitWebView* view, std::string_view app_name,
                              std::string_view start_address) {
  auto owned = std::make_unique<State>(State{std::string(app_name), std::string(start_address)});
  State* state = owned.get();
  // The view owns the state; its handler goes with it.
  g_object_set_data_full(G_OBJECT(view), kStateKey, owned.release(),
                         [](gpointer p) { std::default_delete<State>{}(static_cast<State*>(p)); });
  connect_signal<on_web_process_terminated>(view, "web-process-terminated", state);
}

}  // namespace talmire::shell::gtk
