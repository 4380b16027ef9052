#pragma once
// The program's application context, built from its compiled-in configuration.

#include <expected>

#include "shell/context/app_context.hpp"
#include "shell/context/build_context.hpp"
#include "shell/core/error.hpp"

namespace talmire {

// The compiled-in pieces the context is built from.
[[nodiscard]] shell::context::ContextSource compiled_context_source();

// Builds the context; runs on the context thread at start-up.
[[nodiscard]] std::expected<shell::AppContext, shell::Error> generate_context();

}  // namespace talmire
