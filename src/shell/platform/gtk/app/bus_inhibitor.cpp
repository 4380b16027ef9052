#include "shell/platform/gtk/app/bus_inhibitor.hpp"

#include <utility>

#include "shell/core/thread_check.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk {
namespace {

// The idle flag of the session manager and of the portal: keep the screen
// from blanking or locking.
constexpr guint32 kIdle = 8;

struct Service {
  const char* name;
  const char* path;
  const char* interface;
  const char* release;  // the method that lets go of a cookie ("" for the portal)
  const char* reply;    // the type of Inhibit's answer
};

const Service& service(BusInhibitor kind) {
  static const Service kSessionManager{"org.gnome.SessionManager", "/org/gnome/SessionManager",
                                       "org.gnome.SessionManager", "Uninhibit", "(u)"};
  static const Service kPortal{"org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                               "org.freedesktop.portal.Inhibit", "", "(o)"};
  static const Service kScreenSaver{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                    "org.freedesktop.ScreenSaver", "UnInhibit", "(u)"};
  switch (kind) {
    case BusInhibitor::SessionManager:
      return kSessionManager;
    case BusInhibitor::Portal:
      return kPortal;
    case BusInhibitor::ScreenSaver:
    default:
      return kScreenSaver;
  }
}

// Inhibit's arguments (floating).
GVariant* inhibit_arguments(BusInhibitor kind, const InhibitRequest& request) {
  switch (kind) {
    case BusInhibitor::SessionManager:
      return g_variant_new("(susu)", request.app_id.c_str(),
                           static_cast<guint32>(request.x11_window), request.reason.c_str(), kIdle);
    case BusInhibitor::Portal: {
      GVariantBuilder options;
      g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&options, "{sv}", "reason",
                            g_variant_new_string(request.reason.c_str()));
      const GCharPtr window(request.x11_window != 0 ? g_strdup_printf("x11:%lx", request.x11_window)
                                                    : g_strdup(""));
      return g_variant_new("(sua{sv})", window.get(), kIdle, &options);
    }
    case BusInhibitor::ScreenSaver:
    default:
      return g_variant_new("(ss)", request.app_name.c_str(), request.reason.c_str());
  }
}

// Lets go of what `held` (Inhibit's answer) holds. No answer is awaited.
void let_go(GDBusConnection* bus, BusInhibitor kind, GVariant* held) {
  const Service& s = service(kind);
  if (kind == BusInhibitor::Portal) {
    const char* request = nullptr;
    g_variant_get(held, "(&o)", &request);
    g_dbus_connection_call(bus, s.name, request, "org.freedesktop.portal.Request", "Close", nullptr,
                           nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
    return;
  }
  guint32 cookie = 0;
  g_variant_get(held, "(u)", &cookie);
  g_dbus_connection_call(bus, s.name, s.path, s.interface, s.release, g_variant_new("(u)", cookie),
                         nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
}

}  // namespace

// Shared with the ask on its way, so that its answer finds it whether or
// not the owner is still there.
struct BusInhibition::State {
  GObjectPtr<GDBusConnection> bus;
  BusInhibitor kind = BusInhibitor::SessionManager;
  std::function<void(bool)> answered;  // empty once the owner has gone
  bool wanted = false;                 // the owner wants the screen kept on
  bool asking = false;                 // an Inhibit is on its way
  GVariantPtr held;                    // Inhibit's answer, while held
  std::optional<bool> offered;

  static void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
    TALMIRE_REQUIRE_MAIN_THREAD();
    const std::unique_ptr<std::shared_ptr<State>> ask(static_cast<std::shared_ptr<State>*>(data));
    State& state = **ask;
    state.asking = false;
    GErrorSlot error;
    GVariantPtr answer(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
    state.offered = answer != nullptr;
    if (answer != nullptr && state.wanted) {
      state.held = std::move(answer);
    } else if (answer != nullptr) {
      // Let go of while the answer was on its way: at once.
      let_go(state.bus.get(), state.kind, answer.get());
    }
    if (state.answered) state.answered(*state.offered);
  }
};

BusInhibition::BusInhibition(GDBusConnection* bus, BusInhibitor kind,
                             std::function<void(bool offered)> answered)
    : state_(std::make_shared<State>()) {
  state_->bus = retain(bus);
  state_->kind = kind;
  state_->answered = std::move(answered);
}

BusInhibition::~BusInhibition() {
  state_->answered = nullptr;
  release();
}

void BusInhibition::hold(const InhibitRequest& request) {
  TALMIRE_REQUIRE_MAIN_THREAD();
  State& state = *state_;
  state.wanted = true;
  if (state.held || state.asking) return;
  state.asking = true;
  const Service& s = service(state.kind);
  g_dbus_connection_call(state.bus.get(), s.name, s.path, s.interface, "Inhibit",
                         inhibit_arguments(state.kind, request), G_VARIANT_TYPE(s.reply),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &State::on_answer,
                         new std::shared_ptr<State>(state_));
}

void BusInhibition::release() {
  TALMIRE_REQUIRE_MAIN_THREAD();
  State& state = *state_;
  state.wanted = false;
  if (!state.held) return;
  const GVariantPtr held = std::move(state.held);
  let_go(state.bus.get(), state.kind, held.get());
}

std::optional<bool> BusInhibition::offered() const { return state_->offered; }

}  // namespace talmire::shell::gtk
