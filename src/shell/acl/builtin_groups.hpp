#pragma once
// The shell's built-in command groups and their standard permission
// definitions: per command an "allow-" and a "deny-" permission (the
// command name with "_" written as "-"), per group a default set, and a
// top-level default set of all group defaults. Referred to as
// "core:GROUP:IDENTIFIER", "core:GROUP:default" and "core:default"; a
// page calls a command as "plugin:GROUP|COMMAND".

#include <span>
#include <string>
#include <string_view>

namespace talmire::shell::acl {

struct BuiltinGroup {
  std::string_view name;
  std::span<const std::string_view> commands;
  // The commands whose allow- permission the group's default set holds.
  std::span<const std::string_view> default_commands;
};

[[nodiscard]] std::span<const BuiltinGroup> builtin_groups() noexcept;
[[nodiscard]] const BuiltinGroup* find_builtin_group(std::string_view name) noexcept;

// "plugin:GROUP|COMMAND"
[[nodiscard]] std::string builtin_command_name(std::string_view group, std::string_view command);

}  // namespace talmire::shell::acl
