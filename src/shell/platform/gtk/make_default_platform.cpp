#include <utility>

#include "shell/app/platform.hpp"
#include "shell/platform/gtk/app/gtk_platform.hpp"

namespace talmire::shell {

std::unique_ptr<Platform> make_default_platform(PlatformOptions options) {
  return std::make_unique<gtk::GtkPlatform>(std::move(options));
}

}  // namespace talmire::shell
