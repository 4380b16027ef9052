#pragma once
// The program's real compiled-in context, and variants of its configuration.

#include <string>

#include <nlohmann/json.hpp>

#include "lib/generated_context.hpp"

namespace talmire::test_support {

// The compiled-in application configuration, parsed.
[[nodiscard]] nlohmann::json compiled_config_json();

// The context built from the compiled-in pieces with `config` instead of the
// compiled-in configuration.
[[nodiscard]] std::expected<shell::AppContext, shell::Error> context_with_config(
    const nlohmann::json& config);

// The real context; fails the calling test when it cannot be built.
[[nodiscard]] shell::AppContext compiled_context();

}  // namespace talmire::test_support
