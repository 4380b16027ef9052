#pragma once
// The page library (embedded JavaScript) as the shell adds it to
// every page.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace talmire::shell {

// The page library's wrappers, from the built-in groups' page commands:
// {group: {method: [command, positional parameter names, defaults]}}.
[[nodiscard]] nlohmann::json page_command_table();

// The page library with `key` embedded, ready to be added to
// the top frame of every page at document start.
[[nodiscard]] std::string page_library_script(std::string_view key);

}  // namespace talmire::shell
