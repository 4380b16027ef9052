// A stand-in for the desktop's session manager on a private session bus:
// the part of org.gnome.SessionManager that GtkApplication calls to keep the
// screen on (Inhibit, Uninhibit, IsInhibited). It keeps the inhibitions as
// the desktop does, dropping a client's when it leaves the bus, and prints
// one line per change: "inhibit COOKIE FLAGS APP", "uninhibit COOKIE",
// "gone NAME", each followed by "held N" (the inhibitions of the idle kind
// now held). "ready" once it owns the name.
//
//   talmire-test-session-manager BUS_ADDRESS

#include <gio/gio.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr const char* kName = "org.gnome.SessionManager";
constexpr const char* kPath = "/org/gnome/SessionManager";
constexpr guint kIdle = 8;

constexpr const char* kInterface = R"(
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
</node>)";

struct Inhibition {
  std::string sender;
  guint flags;
};

std::map<guint, Inhibition> inhibitions;
guint next_cookie = 1;
GDBusConnection* bus = nullptr;

void print_held() {
  int held = 0;
  for (const auto& [cookie, inhibition] : inhibitions) {
    if ((inhibition.flags & kIdle) != 0) ++held;
  }
  std::printf("held %d\n", held);
  std::fflush(stdout);
}

void on_sender_gone(GDBusConnection*, const char*, const char*, const char*, const char*,
                    GVariant* parameters, gpointer) {
  const char* name = nullptr;
  const char* old_owner = nullptr;
  const char* new_owner = nullptr;
  g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &new_owner);
  if (*new_owner != '\0') return;
  bool dropped = false;
  for (auto it = inhibitions.begin(); it != inhibitions.end();) {
    if (it->second.sender == name) {
      it = inhibitions.erase(it);
      dropped = true;
    } else {
      ++it;
    }
  }
  if (!dropped) return;
  std::printf("gone %s\n", name);
  print_held();
}

void on_call(GDBusConnection*, const char* sender, const char*, const char*, const char* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  const std::string name(method);
  if (name == "Inhibit") {
    const char* app = nullptr;
    guint toplevel = 0;
    const char* reason = nullptr;
    guint flags = 0;
    g_variant_get(parameters, "(&su&su)", &app, &toplevel, &reason, &flags);
    const guint cookie = next_cookie++;
    inhibitions[cookie] = Inhibition{sender, flags};
    std::printf("inhibit %u %u %s\n", cookie, flags, app);
    print_held();
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", cookie));
  } else if (name == "Uninhibit") {
    guint cookie = 0;
    g_variant_get(parameters, "(u)", &cookie);
    inhibitions.erase(cookie);
    std::printf("uninhibit %u\n", cookie);
    print_held();
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (name == "IsInhibited") {
    guint flags = 0;
    g_variant_get(parameters, "(u)", &flags);
    bool any = false;
    for (const auto& [cookie, inhibition] : inhibitions)
      any = any || (inhibition.flags & flags) != 0;
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", any));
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
  if (argc != 2) {
    std::fputs("usage: talmire-test-session-manager BUS_ADDRESS\n", stderr);
    return 2;
  }
  GError* error = nullptr;
  bus = g_dbus_connection_new_for_address_sync(
      argv[1],
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (bus == nullptr) {
    std::fprintf(stderr, "cannot connect to %s: %s\n", argv[1], error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, &error);
  if (node == nullptr) {
    std::fprintf(stderr, "bad interface: %s\n", error->message);
    return 1;
  }
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  if (g_dbus_connection_register_object(bus, kPath, node->interfaces[0], &vtable, nullptr, nullptr,
                                        &error) == 0) {
    std::fprintf(stderr, "cannot export %s: %s\n", kPath, error->message);
    return 1;
  }
  g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                     "NameOwnerChanged", "/org/freedesktop/DBus", nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_sender_gone, nullptr, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name_on_connection(bus, kName, G_BUS_NAME_OWNER_FLAGS_NONE, on_name_acquired,
                               on_name_lost, loop, nullptr);
  g_main_loop_run(loop);
  return 1;
}
