#pragma once
// Wording about JSON values and the JSON reader's faults, for messages.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace talmire::shell {

// The kinds of JSON value that messages tell apart (a discarded value
// counts as an object).
enum class JsonKind { null, boolean, integer, floating_point, string, array, object, binary };
[[nodiscard]] JsonKind json_kind_of(const nlohmann::json& value) noexcept;

// "a boolean", "a string", "an object", ... for "expected ..., found ...".
[[nodiscard]] std::string_view json_kind(const nlohmann::json& value) noexcept;

// The reader's own description of a fault (what() of its exception),
// without its "[json.exception.parse_error.101] " tag; it names the line and
// column.
[[nodiscard]] std::string json_fault_text(std::string_view what);

// `text` as one JSON string literal; bytes that are not UTF-8 become U+FFFD.
[[nodiscard]] std::string json_string(std::string_view text);

}  // namespace talmire::shell
