#pragma once
// One window entry of the configuration, by the shell's camel-case keys.

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/context/app_context.hpp"
#include "shell/core/error.hpp"

namespace talmire::shell::context {

// Omitted settings keep the shell's defaults; an unknown key is an error.
// The start address is resolved (see resolve_window_url).
[[nodiscard]] std::expected<WindowConfig, Error> read_window_config(const nlohmann::json& value,
                                                                    const std::string& path);

}  // namespace talmire::shell::context
