#pragma once
// Where the web-process extension lives: a folder beside the executable.

#include <expected>
#include <filesystem>

#include "shell/core/error.hpp"

namespace talmire::shell::gtk {

// The extension folder of the running executable; an error when it or the
// module inside it is missing.
std::expected<std::filesystem::path, Error> web_extension_dir();

}  // namespace talmire::shell::gtk
