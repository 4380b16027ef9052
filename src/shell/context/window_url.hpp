#pragma once
// The address a window's web view loads first.

#include <expected>
#include <string>
#include <string_view>

#include "shell/core/error.hpp"

namespace talmire::shell::context {

// An address with a scheme must parse as an absolute address and is kept as
// written. Text without a scheme names one of the application's local pages
// and becomes its address under the shell's own scheme
// ("index.html" -> "appshell://localhost/index.html").
[[nodiscard]] std::expected<std::string, Error> resolve_window_url(std::string_view text);

}  // namespace talmire::shell::context
