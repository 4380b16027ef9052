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

// A string argument, moved out of the payload and taken unchanged.
[[nodiscard]] std::expected<std::string, std::string> take_string_arg(Payload& payload,
                                                                      std::string_view command,
                                                                      std::string_view key);

// A whole number in the signed 32-bit range.
[[nodiscard]] std::expected<std::int32_t, std::string> i32_arg(const Payload& payload,
                                                               std::string_view command,
                                                               std::string_view key);

}  // namespace talmire::shell::ipc
