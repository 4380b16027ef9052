#pragma once
// One D-Bus service that keeps the screen on while asked, held the way that
// service wants it: the session manager's Inhibit (a cookie, Uninhibit),
// the desktop portal's Inhibit (a request object, its Close) or
// org.freedesktop.ScreenSaver's Inhibit (a cookie, UnInhibit). Every call
// is asynchronous, so a service that is slow or never answers cannot stall
// the loop. What is held is let go of when asked to, when the owner goes,
// and, for an answer that comes after the client let go, at once.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace talmire::shell::gtk {

enum class BusInhibitor {
  SessionManager,  // org.gnome.SessionManager (what GtkApplication asks)
  Portal,          // org.freedesktop.portal.Inhibit, the idle flag
  ScreenSaver,     // org.freedesktop.ScreenSaver
};

// Who asks, as the services want it said.
struct InhibitRequest {
  std::string app_id;    // the application's identifier
  std::string app_name;  // its name, as the desktop shows it
  std::string reason;
  unsigned long x11_window = 0;  // the window's X11 id; 0 for none
};

class BusInhibition {
 public:
  // `answered(offered)` after each answer to an ask, on the loop's thread:
  // whether the service took it (false: not on the bus, or it refused).
  BusInhibition(GDBusConnection* bus, BusInhibitor kind,
                std::function<void(bool offered)> answered);
  BusInhibition(const BusInhibition&) = delete;
  BusInhibition& operator=(const BusInhibition&) = delete;
  // Lets go; an answer still on its way is let go of when it comes.
  ~BusInhibition();

  // Asks the service, unless it holds already or an ask is on its way.
  void hold(const InhibitRequest& request);
  // Lets go of what the service holds, or of its answer once it comes.
  void release();
  // What the last answer said: nullopt before the first.
  [[nodiscard]] std::optional<bool> offered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace talmire::shell::gtk
