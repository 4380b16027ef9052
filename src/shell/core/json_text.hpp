#pragma once
// Wording about JSON values and the JSON reader's faults, for messages.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace talmire::shell {

// "a boolean", "a string", "an object", ... for "expected ..., found ...".
[[nodiscard]] std::string_view json_kind(const nlohmann::json& value) noexcept;

// The reader's own description of a fault, without its
// "[json.exception.parse_error.101] " tag; it names the line and column.
[[nodiscard]] std::string json_fault_text(const nlohmann::json::exception& error);

}  // namespace talmire::shell
