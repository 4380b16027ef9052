#pragma once
// The shell's own scheme for local pages ("appshell://localhost/<path>"),
// answered from the core's local page table.

#include <webkit/webkit.h>

#include <functional>
#include <optional>
#include <string_view>

#include "shell/app/platform.hpp"

namespace talmire::shell::gtk {

// Looks a local path up; nullopt is "not found".
using LocalLookup = std::function<std::optional<LocalResponse>(std::string_view path)>;

// Registers the scheme on `context`; `lookup` lives as long as the context.
void register_local_scheme(WebKitWebContext* context, LocalLookup lookup);

}  // namespace talmire::shell::gtk
