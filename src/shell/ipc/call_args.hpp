#pragma once
// Decoding one named argument from a call's payload, with the argument
// error texts pages see:
//   "invalid args `{key}` for command `{command}`: {reason}"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/core/ipc_types.hpp"

namespace talmire::shell::ipc {

// How an argument error names a JSON value: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
[[nodiscard]] std::string describe_value(const nlohmann::json& value);

[[nodiscard]] std::string invalid_args(std::string_view command, std::string_view key,
                                       std::string_view reason);

// The member `key` of a JSON object payload. Errors (full messages): a raw
// payload, a missing member (a payload that is not an object has none).
[[nodiscard]] std::expected<const nlohmann::json*, std::string> find_arg(const Payload& payload,
                                                                         std::string_view command,
                                                                         std::string_view key);

// A string argument, moved out of the payload and taken unchanged.
[[nodiscard]] std::expected<std::string, std::string> take_string_arg(Payload& payload,
                                                                      std::string_view command,
                                                                      std::string_view key);

// A whole number in the signed 32-bit range.
[[nodiscard]] std::expected<std::int32_t, std::string> i32_arg(const Payload& payload,
                                                               std::string_view command,
                                                               std::string_view key);

}  // namespace talmire::shell::ipc
