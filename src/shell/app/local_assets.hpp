#pragma once
// Answers requests of the shell's own scheme from the context's local page files.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app/platform.hpp"

namespace talmire::shell {

// `path` as requested ("/index.html" or "index.html"; "" and "/" mean
// "index.html"); nullopt when the table has no such file.
[[nodiscard]] std::optional<LocalResponse> find_local_asset(
    const std::map<std::string, std::vector<std::uint8_t>>& assets, std::string_view path);

}  // namespace talmire::shell
