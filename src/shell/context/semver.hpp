/*
 * Turns version text into its parts and back; text that parse_semver accepts comes out of
 * to_string unchanged.
 */
#pragma once
// Semantic versions ("MAJOR.MINOR.PATCH[-PRE][+BUILD]").

#include <expected>
#include <string>
#include <string_view>

#include "shell/context/app_context.hpp"
#include "shell/core/error.hpp"

namespace talmire::shell::context {

[[nodiscard]] std::expected<SemVer, Error> parse_semver(std::string_view text);
[[nodiscard]] std::string to_string(const SemVer& version);

}  // namespace talmire::shell::context
