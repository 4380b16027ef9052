#pragma once
// The shell's built-in command groups: the one list from which the access
// table's standard permissions, the registrations at build and the page
// library's wrappers are made.
//
// Per command there is an "allow-" and a "deny-" permission (the command
// name with "_" written as "-"), per group a default set, and a top-level
// default set of all group defaults. They are referred to as
// "core:GROUP:IDENTIFIER", "core:GROUP:default" and "core:default"; a page
// calls a command as "plugin:GROUP|COMMAND".

#include <span>
#include <string>
#include <string_view>

namespace talmire::shell::acl {

// A command that the shell answers for pages, with the page library's
// wrapper for it: the positional parameters become the named arguments, and
// `defaults` (a JSON object) fills those left out.
struct PageCommand {
  std::string_view command;
  std::span<const std::string_view> params;
  std::string_view defaults = "{}";
};

struct BuiltinGroup {
  std::string_view name;
  std::span<const std::string_view> commands;
  // The commands whose allow- permission the group's default set holds.
  std::span<const std::string_view> default_commands;
  // Registered with the application at build (the tray-icon group is not).
  bool registered = true;
  // The commands the shell answers; every other command is refused.
  std::span<const PageCommand> page_commands = {};
};

// In the order of registration.
[[nodiscard]] std::span<const BuiltinGroup> builtin_groups() noexcept;
[[nodiscard]] const BuiltinGroup* find_builtin_group(std::string_view name) noexcept;

// Registered after the groups above; it carries streamed data from host to
// page and has no commands or permissions of its own.
inline constexpr std::string_view kChannelGroup = "channel";

// "plugin:GROUP|COMMAND"
[[nodiscard]] std::string builtin_command_name(std::string_view group, std::string_view command);

}  // namespace talmire::shell::acl
