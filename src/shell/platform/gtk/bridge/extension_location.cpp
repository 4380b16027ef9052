#include "extension_location.hpp"

#include <system_error>

namespace talmire::shell::gtk {

std::expected<std::filesystem::path, Error> web_extension_dir() {
  std::error_code error;
  // The real path, so that a link to the executable (the installed
  // bin/talmire-client) finds the folder beside the executable itself.
  const auto exe = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return std::unexpected(Error{"cannot find the executable: " + error.message()});
  auto dir = exe.parent_path() / TALMIRE_WEB_EXTENSION_DIR_NAME;
  bool has_module = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (entry.path().extension() == ".so") has_module = true;
  }
  if (error || !has_module) {
    return std::unexpected(Error{"web-process extension missing in " + dir.string()});
  }
  return dir;
}

}  // namespace talmire::shell::gtk
