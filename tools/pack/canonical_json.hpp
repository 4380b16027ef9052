#pragma once
// Reading pack texts that must be canonical JSON: no whitespace outside
// strings, no escape sequences, the keys of every object unique and in
// ascending byte order.

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace talmire::pack_tool {

// The document, members in the order written, or the first fault found.
[[nodiscard]] std::expected<nlohmann::ordered_json, std::string> parse_canonical(
    std::string_view text);

}  // namespace talmire::pack_tool
