// A stand-in for one of the desktop's services that keep the screen on, on
// a private session bus: the part that a client calls to inhibit the idle
// state and to let go again.
//
//   session-manager  org.gnome.SessionManager: Inhibit(app_id, toplevel_xid,
//                    reason, flags) -> cookie, Uninhibit(cookie)
//   portal           org.freedesktop.portal.Desktop's org.freedesktop.portal
//                    .Inhibit: Inhibit(window, flags, options) -> a request
//                    object, whose org.freedesktop.portal.Request.Close lets go
//   screensaver      org.freedesktop.ScreenSaver: Inhibit(application_name,
//                    reason) -> cookie, UnInhibit(cookie)
//
// It keeps the inhibitions as the desktop does, dropping a client's when it
// leaves the bus, and prints one line per change: "asked" when an Inhibit
// comes, "inhibit TOKEN KIND WHO" when it is answered (KIND "idle" when it
// keeps the screen on, else "other"; WHO the application id, the window
// identifier or the application name the call gave), "release TOKEN",
// "gone NAME", each change followed by "held N" (the idle inhibitions now
// held). "ready" once it owns the name. With --hold-answers, Inhibit is
// answered only when the process gets SIGUSR1 (never, without one).
//
//   talmire-test-inhibitor session-manager|portal|screensaver BUS_ADDRESS [--hold-answers]

#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr guint kIdle = 8;

struct Service {
  const char* kind;
  const char* name;
  const char* path;
  const char* xml;
};

constexpr Service kServices[] = {
    {"session-manager", "org.gnome.SessionManager", "/org/gnome/SessionManager", R"(
<node>
  <interface name="org.gnome.SessionManager">
    <method name="Inhibit">
      <arg type="s" name="app_id" direction="in"/>
      <arg type="u" name="toplevel_xid" direction="in"/>
      <arg type="s" name="reason" direction="in"/>
      <arg type="u" name="flags" direction="in"/>
      <arg type="u" name="cookie" direction="out"/>
    </method>
    <method name="Uninhibit">
      <arg type="u" name="cookie" direction="in"/>
    </method>
    <method name="IsInhibited">
      <arg type="u" name="flags" direction="in"/>
      <arg type="b" name="inhibited" direction="out"/>
    </method>
  </interface>
</node>)"},
    {"portal", "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", R"(
<node>
  <interface name="org.freedesktop.portal.Inhibit">
    <method name="Inhibit">
      <arg type="s" name="window" direction="in"/>
      <arg type="u" name="flags" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
  </interface>
</node>)"},
    {"screensaver", "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", R"(
<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit">
      <arg type="s" name="application_name" direction="in"/>
      <arg type="s" name="reason_for_inhibit" direction="in"/>
      <arg type="u" name="cookie" direction="out"/>
    </method>
    <method name="UnInhibit">
      <arg type="u" name="cookie" direction="in"/>
    </method>
  </interface>
</node>)"},
};

constexpr const char* kRequestXml = R"(
<node>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
  </interface>
</node>)";

struct Inhibition {
  std::string sender;
  bool idle;
  guint request_object = 0;  // the portal's exported request, 0 for a cookie
};

const Service* service = nullptr;
GDBusConnection* bus = nullptr;
GDBusNodeInfo* request_node = nullptr;
std::map<std::string, Inhibition> inhibitions;  // by token
guint next_token = 1;
bool hold_answers = false;

struct Asked {
  GDBusMethodInvocation* invocation;
  std::string sender;
  bool idle;
  std::string who;
};
std::vector<Asked> waiting;  // asks not answered yet (--hold-answers)

void print_held() {
  int held = 0;
  for (const auto& [token, inhibition] : inhibitions) {
    if (inhibition.idle) ++held;
  }
  std::printf("held %d\n", held);
  std::fflush(stdout);
}

void drop(const std::string& token) {
  auto it = inhibitions.find(token);
  if (it == inhibitions.end()) return;
  if (it->second.request_object != 0) {
    g_dbus_connection_unregister_object(bus, it->second.request_object);
  }
  inhibitions.erase(it);
}

void on_request_call(GDBusConnection*, const char*, const char* path, const char*,
                     const char* method, GVariant*, GDBusMethodInvocation* invocation, gpointer) {
  if (std::string(method) != "Close") {
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod", method);
    return;
  }
  const std::string token(path);
  g_dbus_method_invocation_return_value(invocation, nullptr);
  drop(token);
  std::printf("release %s\n", token.c_str());
  print_held();
}

void answer(const Asked& asked) {
  std::string token;
  guint object = 0;
  GVariant* reply = nullptr;
  if (std::string(service->kind) == "portal") {
    token = std::string(service->path) + "/request/" + std::to_string(next_token++);
    static const GDBusInterfaceVTable vtable = {on_request_call, nullptr, nullptr, {}};
    GError* error = nullptr;
    object = g_dbus_connection_register_object(bus, token.c_str(), request_node->interfaces[0],
                                               &vtable, nullptr, nullptr, &error);
    if (object == 0) {
      std::fprintf(stderr, "cannot export %s: %s\n", token.c_str(), error->message);
      g_error_free(error);
    }
    reply = g_variant_new("(o)", token.c_str());
  } else {
    const guint cookie = next_token++;
    token = std::to_string(cookie);
    reply = g_variant_new("(u)", cookie);
  }
  inhibitions[token] = Inhibition{asked.sender, asked.idle, object};
  std::printf("inhibit %s %s %s\n", token.c_str(), asked.idle ? "idle" : "other",
              asked.who.empty() ? "-" : asked.who.c_str());
  print_held();
  g_dbus_method_invocation_return_value(asked.invocation, reply);
}

gboolean on_answer_held(gpointer) {
  std::vector<Asked> now;
  now.swap(waiting);
  for (const auto& asked : now) answer(asked);
  return G_SOURCE_CONTINUE;
}

void on_sender_gone(GDBusConnection*, const char*, const char*, const char*, const char*,
                    GVariant* parameters, gpointer) {
  const char* name = nullptr;
  const char* old_owner = nullptr;
  const char* new_owner = nullptr;
  g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &new_owner);
  if (*new_owner != '\0') return;
  std::vector<std::string> tokens;
  for (const auto& [token, inhibition] : inhibitions) {
    if (inhibition.sender == name) tokens.push_back(token);
  }
  if (tokens.empty()) return;
  for (const auto& token : tokens) drop(token);
  std::printf("gone %s\n", name);
  print_held();
}

void on_call(GDBusConnection*, const char* sender, const char*, const char*, const char* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  const std::string name(method);
  const std::string kind(service->kind);
  if (name == "Inhibit") {
    Asked asked{invocation, sender, true, ""};
    if (kind == "session-manager") {
      const char* app = nullptr;
      guint toplevel = 0;
      const char* reason = nullptr;
      guint flags = 0;
      g_variant_get(parameters, "(&su&su)", &app, &toplevel, &reason, &flags);
      asked.idle = (flags & kIdle) != 0;
      asked.who = app;
    } else if (kind == "portal") {
      const char* window = nullptr;
      guint flags = 0;
      g_variant_get(parameters, "(&su@a{sv})", &window, &flags, nullptr);
      asked.idle = (flags & kIdle) != 0;
      asked.who = window;
    } else {
      const char* app = nullptr;
      const char* reason = nullptr;
      g_variant_get(parameters, "(&s&s)", &app, &reason);
      asked.who = app;
    }
    std::puts("asked");
    std::fflush(stdout);
    if (hold_answers) {
      waiting.push_back(asked);
    } else {
      answer(asked);
    }
  } else if (name == "Uninhibit" || name == "UnInhibit") {
    guint cookie = 0;
    g_variant_get(parameters, "(u)", &cookie);
    const std::string token = std::to_string(cookie);
    drop(token);
    std::printf("release %s\n", token.c_str());
    print_held();
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (name == "IsInhibited") {
    guint flags = 0;
    g_variant_get(parameters, "(u)", &flags);
    bool any = false;
    for (const auto& [token, inhibition] : inhibitions) any = any || inhibition.idle;
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", any && (flags & kIdle)));
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod", method);
  }
}

void on_name_acquired(GDBusConnection*, const char*, gpointer) {
  std::puts("ready");
  std::fflush(stdout);
}

void on_name_lost(GDBusConnection*, const char*, gpointer loop) {
  std::fputs("lost the name\n", stderr);
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage =
      "usage: talmire-test-inhibitor session-manager|portal|screensaver BUS_ADDRESS "
      "[--hold-answers]\n";
  if (argc < 3 || argc > 4 || (argc == 4 && std::string(argv[3]) != "--hold-answers")) {
    std::fputs(usage.c_str(), stderr);
    return 2;
  }
  for (const auto& candidate : kServices) {
    if (std::string(argv[1]) == candidate.kind) service = &candidate;
  }
  if (service == nullptr) {
    std::fputs(usage.c_str(), stderr);
    return 2;
  }
  hold_answers = argc == 4;
  GError* error = nullptr;
  bus = g_dbus_connection_new_for_address_sync(
      argv[2],
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (bus == nullptr) {
    std::fprintf(stderr, "cannot connect to %s: %s\n", argv[2], error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(service->xml, &error);
  request_node = g_dbus_node_info_new_for_xml(kRequestXml, &error);
  if (node == nullptr || request_node == nullptr) {
    std::fprintf(stderr, "bad interface: %s\n", error->message);
    return 1;
  }
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  if (g_dbus_connection_register_object(bus, service->path, node->interfaces[0], &vtable, nullptr,
                                        nullptr, &error) == 0) {
    std::fprintf(stderr, "cannot export %s: %s\n", service->path, error->message);
    return 1;
  }
  g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                     "NameOwnerChanged", "/org/freedesktop/DBus", nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_sender_gone, nullptr, nullptr);
  g_unix_signal_add(SIGUSR1, on_answer_held, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name_on_connection(bus, service->name, G_BUS_NAME_OWNER_FLAGS_NONE, on_name_acquired,
                               on_name_lost, loop, nullptr);
  g_main_loop_run(loop);
  return 1;
}
