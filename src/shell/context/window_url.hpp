#pragma once
// The address a window's web view loads first.

#include <expected>
#include <string>
#include <string_view>

#include "shell/core/error.hpp"

namespace talmire::shell::context {

// The address must parse as an absolute address and is kept as written.
// Text without a scheme would name one of the application's own local
// pages, which this client does not serve, and is refused.
[[nodiscard]] std::expected<std::string, Error> resolve_window_url(std::string_view text);

}  // namespace talmire::shell::context
