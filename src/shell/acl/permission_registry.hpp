#pragma once
// Permission definitions by full reference ("allow-model-pack-read",
// "core:app:allow-exit", "core:app:default", "core:default") and their
// resolution into the command names they allow and deny.

#include <expected>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/error.hpp"

namespace talmire::shell::acl {

// One part of a permission identifier (a capability's identifier, a group
// name): lower-case letters and digits in words joined by single "-".
[[nodiscard]] bool is_well_formed_word(std::string_view word) noexcept;

// The permission identifier of a command: "allow-" / "deny-" and the name
// with "_" written as "-".
[[nodiscard]] std::string allow_identifier(std::string_view command);
[[nodiscard]] std::string deny_identifier(std::string_view command);

struct CommandSet {
  std::set<std::string, std::less<>> allow;
  std::set<std::string, std::less<>> deny;
};

class PermissionRegistry {
 public:
  // The standard definitions of the built-in groups.
  static PermissionRegistry with_builtin_groups();

  // Adds the program's own permissions: {"permission": [{"identifier",
  // "commands": {"allow": [...], "deny": [...]}}], "set": [{"identifier",
  // "permissions": [...]}], "default": {"permissions": [...]}}; "set" and
  // "default" are optional.
  std::expected<void, Error> add_own(const nlohmann::json& file);

  // The commands (as a page names them) that a reference grants, sets
  // expanded. Malformed or unknown references are errors.
  [[nodiscard]] std::expected<CommandSet, Error> resolve(std::string_view reference) const;

  [[nodiscard]] bool defines_own_permissions() const noexcept { return own_count_ > 0; }

 private:
  struct Permission {
    std::vector<std::string> allow;
    std::vector<std::string> deny;
  };
  std::expected<void, Error> resolve_into(std::string_view reference, CommandSet& out,
                                          std::vector<std::string>& stack) const;

  std::map<std::string, Permission, std::less<>> permissions_;
  std::map<std::string, std::vector<std::string>, std::less<>> sets_;
  std::size_t own_count_ = 0;
};

}  // namespace talmire::shell::acl
