#include "shell/acl/permission_registry.hpp"

#include <algorithm>

#include "shell/acl/builtin_groups.hpp"

namespace talmire::shell::acl {
namespace {

std::string dashed(std::string_view command) {
  std::string out(command);
  std::ranges::replace(out, '_', '-');
  return out;
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::expected<std::vector<std::string>, Error> string_list(const nlohmann::json& value,
                                                           std::string_view what) {
  std::vector<std::string> out;
  if (value.is_null()) return out;
  if (!value.is_array()) return std::unexpected(Error{std::string(what) + " must be an array"});
  for (const auto& item : value) {
    if (!item.is_string()) {
      return std::unexpected(Error{std::string(what) + " must hold strings only"});
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

const nlohmann::json& member(const nlohmann::json& object, std::string_view key) {
  static const nlohmann::json kNull;
  if (!object.is_object()) return kNull;
  const auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

}  // namespace

bool is_well_formed_word(std::string_view word) noexcept {
  if (word.empty() || word.front() == '-' || word.back() == '-') return false;
  char previous = 0;
  for (const char c : word) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok || (c == '-' && previous == '-')) return false;
    previous = c;
  }
  return true;
}

namespace {

// "a-b", "core:app:allow-exit": well-formed words joined by ":" (at most
// three parts).
bool is_well_formed_identifier(std::string_view identifier) noexcept {
  std::size_t parts = 0;
  while (true) {
    const std::size_t colon = identifier.find(':');
    if (!is_well_formed_word(identifier.substr(0, colon))) return false;
    if (++parts > 3) return false;
    if (colon == std::string_view::npos) return true;
    identifier.remove_prefix(colon + 1);
  }
}

}  // namespace

std::string allow_identifier(std::string_view command) { return "allow-" + dashed(command); }
std::string deny_identifier(std::string_view command) { return "deny-" + dashed(command); }

PermissionRegistry PermissionRegistry::with_builtin_groups() {
  PermissionRegistry registry;
  std::vector<std::string>& top_default = registry.sets_["core:default"];
  for (const BuiltinGroup& group : builtin_groups()) {
    const std::string prefix = "core:" + std::string(group.name) + ":";
    for (const std::string_view command : group.commands) {
      const std::string name = builtin_command_name(group.name, command);
      registry.permissions_[prefix + allow_identifier(command)] = {{name}, {}};
      registry.permissions_[prefix + deny_identifier(command)] = {{}, {name}};
    }
    std::vector<std::string>& group_default = registry.sets_[prefix + "default"];
    for (const std::string_view command : group.default_commands) {
      group_default.push_back(prefix + allow_identifier(command));
    }
    top_default.push_back(prefix + "default");
  }
  return registry;
}

std::expected<void, Error> PermissionRegistry::add_own(const nlohmann::json& file) {
  if (!file.is_object()) return std::unexpected(Error{"a permission file must be a JSON object"});
  auto check_new = [&](const nlohmann::json& id) -> std::expected<std::string, Error> {
    if (!id.is_string()) return std::unexpected(Error{"a permission needs a string identifier"});
    std::string text = id.get<std::string>();
    if (!is_well_formed_word(text)) {
      return std::unexpected(Error{"malformed permission identifier " + in_quotes(text)});
    }
    if (permissions_.contains(text) || sets_.contains(text)) {
      return std::unexpected(Error{"permission " + in_quotes(text) + " is defined twice"});
    }
    return text;
  };
  const nlohmann::json& list = member(file, "permission");
  if (!list.is_null() && !list.is_array()) {
    return std::unexpected(Error{"\"permission\" must be an array"});
  }
  for (const auto& entry : list.is_array() ? list : nlohmann::json::array()) {
    auto id = check_new(member(entry, "identifier"));
    if (!id) return std::unexpected(std::move(id.error()));
    const nlohmann::json& commands = member(entry, "commands");
    auto allow = string_list(member(commands, "allow"), "commands.allow of " + in_quotes(*id));
    if (!allow) return std::unexpected(std::move(allow.error()));
    auto deny = string_list(member(commands, "deny"), "commands.deny of " + in_quotes(*id));
    if (!deny) return std::unexpected(std::move(deny.error()));
    permissions_[*id] = {std::move(*allow), std::move(*deny)};
    ++own_count_;
  }
  const nlohmann::json& sets = member(file, "set");
  if (!sets.is_null() && !sets.is_array())
    return std::unexpected(Error{"\"set\" must be an array"});
  for (const auto& entry : sets.is_array() ? sets : nlohmann::json::array()) {
    auto id = check_new(member(entry, "identifier"));
    if (!id) return std::unexpected(std::move(id.error()));
    auto refs = string_list(member(entry, "permissions"), "permissions of set " + in_quotes(*id));
    if (!refs) return std::unexpected(std::move(refs.error()));
    sets_[*id] = std::move(*refs);
  }
  if (const nlohmann::json& own_default = member(file, "default"); !own_default.is_null()) {
    auto refs = string_list(member(own_default, "permissions"), "permissions of the default set");
    if (!refs) return std::unexpected(std::move(refs.error()));
    sets_["default"] = std::move(*refs);
  }
  return {};
}

std::expected<CommandSet, Error> PermissionRegistry::resolve(std::string_view reference) const {
  CommandSet out;
  std::vector<std::string> stack;
  if (auto done = resolve_into(reference, out, stack); !done) {
    return std::unexpected(std::move(done.error()));
  }
  return out;
}

std::expected<void, Error> PermissionRegistry::resolve_into(std::string_view reference,
                                                            CommandSet& out,
                                                            std::vector<std::string>& stack) const {
  if (!is_well_formed_identifier(reference)) {
    return std::unexpected(Error{"malformed permission identifier " + in_quotes(reference)});
  }
  if (const auto it = permissions_.find(reference); it != permissions_.end()) {
    out.allow.insert(it->second.allow.begin(), it->second.allow.end());
    out.deny.insert(it->second.deny.begin(), it->second.deny.end());
    return {};
  }
  const auto set = sets_.find(reference);
  if (set == sets_.end())
    return std::unexpected(Error{"unknown permission " + in_quotes(reference)});
  if (std::ranges::find(stack, reference) != stack.end()) {
    return std::unexpected(Error{"permission set " + in_quotes(reference) + " contains itself"});
  }
  stack.emplace_back(reference);
  for (const std::string& inner : set->second) {
    if (auto done = resolve_into(inner, out, stack); !done) return done;
  }
  stack.pop_back();
  return {};
}

}  // namespace talmire::shell::acl
