#pragma once
// The commands of the shell's built-in groups that do something when an
// admitted call reaches them ("plugin:GROUP|COMMAND"). Only the application
// group's exit command is served; every other built-in command is not found.

#include <string_view>

#include "shell/core/ipc_types.hpp"

namespace talmire::shell::ipc {

class ExitRequester;

// Splits "plugin:GROUP|COMMAND"; false when `name` does not have that form.
[[nodiscard]] bool split_builtin_name(std::string_view name, std::string_view& group,
                                      std::string_view& command) noexcept;

// Runs the built-in command; false when it has no implementation (nothing
// answered).
bool run_builtin_command(std::string_view group, std::string_view command, const Payload& payload,
                         Responder& responder, ExitRequester& exit);

}  // namespace talmire::shell::ipc
