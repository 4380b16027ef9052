#pragma once
// Building the application context from the program's compiled-in data.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "shell/context/app_context.hpp"
#include "shell/core/error.hpp"

namespace talmire::shell::context {

// What the program hands the shell to build its context from.
struct ContextSource {
  std::string_view config_json;           // the application configuration
  std::string_view own_permissions_json;  // permissions of the program's own commands
  Icon default_window_icon;               // 8-bit RGBA, rows top to bottom
  // The package information beside the configuration.
  std::string description;
  std::string package_name;
};

// Builds the whole context, field by field in its order: configuration
// (window addresses resolved), local page files (none), default window icon,
// application icon (none), package information (version parsed), access
// table, page scripts (the page script library with a fresh invoke key when
// the global script library is on).
[[nodiscard]] std::expected<AppContext, Error> build_context(const ContextSource& source);

}  // namespace talmire::shell::context
