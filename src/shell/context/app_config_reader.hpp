#pragma once
// The application configuration: identity and the application, security,
// packaging, build and plug-in sections.

#include <expected>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/context/app_context.hpp"
#include "shell/core/error.hpp"

namespace talmire::shell::context {

// Required: "productName", "version", "identifier", "app" (with "windows")
// and "security"; the other sections default to empty. Unknown keys at any
// level are errors.
[[nodiscard]] std::expected<AppConfig, Error> read_app_config(const nlohmann::json& value);

// A reverse-domain identifier: at least two dot-separated labels of ASCII
// letters, digits and "-".
[[nodiscard]] bool valid_identifier(std::string_view identifier) noexcept;

}  // namespace talmire::shell::context
