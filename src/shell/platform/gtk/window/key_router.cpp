#include "shell/platform/gtk/window/key_router.hpp"

#include <memory>
#include <string_view>

#include "shell/core/warning.hpp"
#include "shell/platform/gtk/glib/signal.hpp"

namespace talmire::shell::gtk {
namespace {

// Menu keys still on their way, or acted on without an answer; older ones
// are forgotten (a key the page handled never comes back).
constexpr std::size_t kTrackedLimit = 16;

// Answers once every message sent to the web process before it, the key
// included, has been taken: a frozen page answers neither.
constexpr const char* kPingScript = "0";
// A world of the client's own, so that the page's globals play no part.
constexpr const char* kPingWorld = "talmire-key-answer";

// The toolkit's own controller for F10, by the name it gives it.
constexpr std::string_view kMenuBarKeyController = "gtk-window-menubar-accel";

}  // namespace

struct KeyRouter::PingCall {
  KeyRouter* owner;
  std::uint64_t id;
  GCancellable* cancel;  // one reference
};

KeyRouter::KeyRouter(GtkWindow* window, WebKitWebView* view, const std::vector<MenuKey>& keys)
    : window_(window), view_(view) {
  bindings_.reserve(keys.size());
  for (const auto& key : keys) {
    GtkShortcutTrigger* trigger = gtk_shortcut_trigger_parse_string(key.accelerator.c_str());
    if (trigger == nullptr) {
      warn(Warning::menu_key_unknown, key.accelerator);
      continue;
    }
    bindings_.push_back(Binding{adopt(trigger), key.action, key.kept_from_page});
  }

  GtkEventController* capture = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(capture, GTK_PHASE_CAPTURE);
  connect_signal<&KeyRouter::on_capture>(capture, "key-pressed", this);
  gtk_widget_add_controller(GTK_WIDGET(window_), capture);

  GtkEventController* bubble = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(bubble, GTK_PHASE_BUBBLE);
  connect_signal<&KeyRouter::on_bubble>(bubble, "key-pressed", this);
  gtk_widget_add_controller(GTK_WIDGET(window_), bubble);

  connect_signal<&KeyRouter::on_destroy>(window_, "destroy", this);
}

KeyRouter::~KeyRouter() {
  forget_all();
  if (window_ != nullptr) g_signal_handlers_disconnect_by_data(window_, this);
  // The window's controllers outlive this object only while the window is
  // being destroyed with it; their handlers find no router then.
  if (window_ != nullptr) {
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(window_));
    const guint n = g_list_model_get_n_items(controllers);
    for (guint i = 0; i < n; ++i) {
      auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
      g_signal_handlers_disconnect_by_data(controller, this);
      g_object_unref(controller);
    }
    g_object_unref(controllers);
  }
}

const KeyRouter::Binding* KeyRouter::match(GdkEvent* event) const {
  const Binding* partial = nullptr;
  for (const auto& binding : bindings_) {
    switch (gtk_shortcut_trigger_trigger(binding.trigger.get(), event, FALSE)) {
      case GDK_KEY_MATCH_EXACT:
        return &binding;
      case GDK_KEY_MATCH_PARTIAL:
        if (partial == nullptr) partial = &binding;
        break;
      case GDK_KEY_MATCH_NONE:
        break;
    }
  }
  return partial;
}

bool KeyRouter::focus_in_view() const {
  if (window_ == nullptr || view_ == nullptr) return false;
  GtkWidget* focus = gtk_window_get_focus(window_);
  return focus != nullptr &&
         (focus == GTK_WIDGET(view_) || gtk_widget_is_ancestor(focus, GTK_WIDGET(view_)));
}

KeyRouter::Tracked* KeyRouter::find(GdkEvent* event) {
  for (auto& tracked : tracked_) {
    if (tracked.event == event) return &tracked;
  }
  return nullptr;
}

KeyRouter::Tracked* KeyRouter::find(std::uint64_t id) {
  for (auto& tracked : tracked_) {
    if (tracked.id == id) return &tracked;
  }
  return nullptr;
}

void KeyRouter::track(GdkEvent* event, const Binding& binding) {
  while (tracked_.size() >= kTrackedLimit) forget(tracked_.front());
  Tracked& tracked = tracked_.emplace_back(Tracked{gdk_event_ref(event), &binding, next_id_++});

  auto deadline = std::make_unique<PingCall>(PingCall{this, tracked.id, nullptr});
  tracked.timer = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(kAnswerLimit.count()),
                                     &KeyRouter::on_deadline, deadline.release(), [](gpointer p) {
                                       std::default_delete<PingCall>{}(static_cast<PingCall*>(p));
                                     });

  tracked.ping = g_cancellable_new();
  auto* ping = new PingCall{this, tracked.id, G_CANCELLABLE(g_object_ref(tracked.ping))};
  webkit_web_view_evaluate_javascript(view_, kPingScript, -1, kPingWorld, nullptr, tracked.ping,
                                      &KeyRouter::on_answer, ping);
}

void KeyRouter::stop_waiting(Tracked& tracked) {
  if (tracked.timer != 0) {
    g_source_remove(tracked.timer);
    tracked.timer = 0;
  }
  if (tracked.ping != nullptr) {
    g_cancellable_cancel(tracked.ping);
    g_object_unref(tracked.ping);
    tracked.ping = nullptr;
  }
}

void KeyRouter::forget(Tracked& tracked) {
  stop_waiting(tracked);
  gdk_event_unref(tracked.event);
  for (auto it = tracked_.begin(); it != tracked_.end(); ++it) {
    if (&*it == &tracked) {
      tracked_.erase(it);
      return;
    }
  }
}

void KeyRouter::forget_all() {
  while (!tracked_.empty()) forget(tracked_.front());
}

void KeyRouter::run(const Binding& binding) {
  if (window_ == nullptr) return;
  if (gtk_widget_activate_action(GTK_WIDGET(window_), binding.action.c_str(), nullptr) == FALSE) {
    warn(Warning::menu_key_without_action, binding.action);
  }
}

gboolean KeyRouter::on_capture(GtkEventControllerKey* controller, guint, guint, GdkModifierType,
                               gpointer self) {
  auto* me = static_cast<KeyRouter*>(self);
  GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller));
  if (event == nullptr) return FALSE;
  const Binding* binding = me->match(event);
  if (binding == nullptr) return FALSE;
  if (binding->kept_from_page) {
    me->run(*binding);
    return TRUE;
  }
  // Outside the page the key goes straight on to the window. An event the
  // page sent back is already known.
  if (!me->focus_in_view() || me->find(event) != nullptr) return FALSE;
  me->track(event, *binding);
  return FALSE;
}

gboolean KeyRouter::on_bubble(GtkEventControllerKey* controller, guint, guint, GdkModifierType,
                              gpointer self) {
  auto* me = static_cast<KeyRouter*>(self);
  GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller));
  if (event == nullptr) return FALSE;
  const Binding* binding = me->match(event);
  Tracked* tracked = me->find(event);
  const bool acted = tracked != nullptr && tracked->acted;
  if (tracked != nullptr) me->forget(*tracked);
  if (binding == nullptr) return FALSE;
  // Acted on already, when the page was late with its answer.
  if (!acted) me->run(*binding);
  return TRUE;
}

gboolean KeyRouter::on_deadline(gpointer call) {
  const auto* deadline = static_cast<PingCall*>(call);
  KeyRouter* me = deadline->owner;
  Tracked* tracked = me->find(deadline->id);
  if (tracked == nullptr) return G_SOURCE_REMOVE;
  tracked->timer = 0;  // this source ends now
  stop_waiting(*tracked);
  tracked->acted = true;
  warn(Warning::menu_key_page_late, "the menu acts on the key");
  me->run(*tracked->binding);
  return G_SOURCE_REMOVE;
}

void KeyRouter::on_answer(GObject* view, GAsyncResult* result, gpointer call) {
  std::unique_ptr<PingCall> ping(static_cast<PingCall*>(call));
  GObjectPtr<GCancellable> cancel = adopt(ping->cancel);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) g_error_free(error);
  // Cancelled: the router let go of this key (or is gone).
  if (g_cancellable_is_cancelled(cancel.get()) != FALSE) return;
  Tracked* tracked = ping->owner->find(ping->id);
  // Answered: the key was taken; if the page left it unhandled, it is on
  // its way back to the window.
  if (tracked != nullptr) stop_waiting(*tracked);
}

void KeyRouter::on_destroy(GtkWidget*, gpointer self) {
  auto* me = static_cast<KeyRouter*>(self);
  me->forget_all();
  g_signal_handlers_disconnect_by_data(me->window_, me);
  me->window_ = nullptr;
  me->view_ = nullptr;
}

bool open_menu_bar_after_page(GtkWindow* window) {
  bool moved = false;
  GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(window));
  const guint n = g_list_model_get_n_items(controllers);
  for (guint i = 0; i < n; ++i) {
    auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
    const char* name = gtk_event_controller_get_name(controller);
    if (name != nullptr && name == kMenuBarKeyController) {
      gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_BUBBLE);
      moved = true;
    }
    g_object_unref(controller);
  }
  g_object_unref(controllers);
  return moved;
}

}  // namespace talmire::shell::gtk
