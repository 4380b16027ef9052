#include "shell/app/platform.hpp"
#include "shell/platform/gtk/gtk_platform.hpp"

namespace talmire::shell {

std::unique_ptr<Platform> make_default_platform() { return std::make_unique<gtk::GtkPlatform>(); }

}  // namespace talmire::shell
