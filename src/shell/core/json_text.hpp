#pragma once
// Wording about JSON values and the JSON reader's faults, for messages.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace talmire::shell {

// The kinds of JSON value that messages tell apart (a discarded value
// counts as an object).
enum class JsonKind { null, boolean, integer, floating_point, string, array, object, binary };
[[nodiscard]] JsonKind json_kind_of(const nlohmann::json& value) noexcept;

// "a boolean", "a string", "an object", ... for "expected ..., found ...".
[[nodiscard]] std::string_view json_kind(const nlohmann::json& value) noexcept;

// The reader's own description of a fault, without its
// "[json.exception.parse_error.101] " tag; it names the line and column.
[[nodiscard]] std::string json_fault_text(const nlohmann::json::exception& error);

}  // namespace talmire::shell
