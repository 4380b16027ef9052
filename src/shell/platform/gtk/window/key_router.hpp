#pragma once
// The order in which a key press reaches its takers in a window: the page
// first, then the menu. The web view hands a key to its web process and
// answers later; a key the page left unhandled (no preventDefault()) comes
// back through the toolkit and bubbles up to the window, where the menu's
// key acts on it. Keys kept by the client (F11) act before the page sees
// them. A web process that has not answered a menu key within about a
// second does not hold it: the menu acts on it anyway, once.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk {

// One key of the menu: the accelerator in GTK's form ("<Control>q"), the
// detailed action it runs ("app.quit"), and whether the client keeps it
// from the page.
struct MenuKey {
  std::string accelerator;
  std::string action;
  bool kept_from_page = false;
};

class KeyRouter {
 public:
  // How long a web process may take to answer a menu key.
  static constexpr std::chrono::milliseconds kAnswerLimit{1000};

  // Routes the keys of `window`, whose page is in `view`, to `keys`.
  // Installs its controllers on the window (which owns them).
  KeyRouter(GtkWindow* window, WebKitWebView* view, const std::vector<MenuKey>& keys);
  KeyRouter(const KeyRouter&) = delete;
  KeyRouter& operator=(const KeyRouter&) = delete;
  ~KeyRouter();

 private:
  struct Binding {
    GObjectPtr<GtkShortcutTrigger> trigger;
    std::string action;
    bool kept_from_page;
  };
  // A menu key on its way through the page.
  struct Tracked {
    GdkEvent* event;  // one reference; the same event comes back if unhandled
    const Binding* binding;
    std::uint64_t id;
    guint timer = 0;               // the answer's deadline, while waiting
    GCancellable* ping = nullptr;  // one reference, while waiting
    bool acted = false;            // the menu acted without the answer
  };
  struct PingCall;

  [[nodiscard]] const Binding* match(GdkEvent* event) const;
  [[nodiscard]] bool focus_in_view() const;
  Tracked* find(GdkEvent* event);
  Tracked* find(std::uint64_t id);
  void track(GdkEvent* event, const Binding& binding);
  static void stop_waiting(Tracked& tracked);
  void forget(Tracked& tracked);
  void forget_all();
  void run(const Binding& binding);

  static gboolean on_capture(GtkEventControllerKey* controller, guint keyval, guint keycode,
                             GdkModifierType state, gpointer self);
  static gboolean on_bubble(GtkEventControllerKey* controller, guint keyval, guint keycode,
                            GdkModifierType state, gpointer self);
  static gboolean on_deadline(gpointer call);
  static void on_answer(GObject* view, GAsyncResult* result, gpointer call);
  static void on_destroy(GtkWidget* window, gpointer self);

  GtkWindow* window_;
  WebKitWebView* view_;
  std::vector<Binding> bindings_;
  std::deque<Tracked> tracked_;
  std::uint64_t next_id_ = 1;
};

// Moves the window's own F10 key (which opens the menu bar) behind the page,
// like the menu's keys. False if the toolkit has no such key to move.
bool open_menu_bar_after_page(GtkWindow* window);

}  // namespace talmire::shell::gtk
