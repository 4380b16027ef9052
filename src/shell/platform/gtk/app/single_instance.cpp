#include "shell/platform/gtk/app/single_instance.hpp"

#include <string>

#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk {

std::expected<Launch, Error> register_or_hand_over(GApplication* app) {
  GErrorSlot registration;
  if (g_application_register(app, nullptr, registration.out()) == FALSE) {
    return std::unexpected(
        Error{std::string("the application cannot be registered: ") + registration.message()});
  }
  if (g_application_get_is_remote(app) == FALSE) return Launch::Run;

  // Running a remote application sends the running instance an activation
  // (with this launch's startup token, so that the desktop lets it raise its
  // window), waits until the message has left and lets go of the bus; no
  // loop runs here.
  const int status = g_application_run(app, 0, nullptr);
  if (status != 0) {
    return std::unexpected(
        Error{"the running instance cannot be reached (status " + std::to_string(status) + ")"});
  }
  return Launch::HandedOver;
}

}  // namespace talmire::shell::gtk
