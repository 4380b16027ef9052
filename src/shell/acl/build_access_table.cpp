// Resolves capabilities and permission definitions into the access table.

#include <utility>

#include "shell/acl/access_table.hpp"
#include "shell/acl/permission_registry.hpp"

namespace talmire::shell::acl {
namespace {

// The platform name a capability's "platforms" list may name.
constexpr std::string_view kPlatform =
#if defined(__APPLE__)
    "macOS";
#elif defined(_WIN32)
    "windows";
#else
    "linux";
#endif

struct Capability {
  std::string identifier;
  std::vector<ResolvedEntry::Local> local;  // one element when local pages are included
  std::vector<url::UrlPattern> remote;
  std::vector<LabelPattern> windows;
  std::vector<LabelPattern> webviews;
  std::vector<std::string> permissions;
  bool applies = true;
};

std::expected<std::vector<std::string>, Error> strings(const nlohmann::json& object,
                                                       std::string_view key,
                                                       const std::string& where) {
  std::vector<std::string> out;
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return out;
  if (!it->is_array()) {
    return std::unexpected(Error{where + ": \"" + std::string(key) + "\" must be an array"});
  }
  for (const auto& item : *it) {
    if (!item.is_string()) {
      return std::unexpected(
          Error{where + ": \"" + std::string(key) + "\" must hold strings only"});
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::expected<std::vector<LabelPattern>, Error> label_patterns(
    const std::vector<std::string>& texts, const std::string& where) {
  std::vector<LabelPattern> out;
  for (const std::string& text : texts) {
    auto pattern = LabelPattern::compile(text);
    if (!pattern) return std::unexpected(Error{where + ": " + pattern.error().description});
    out.push_back(std::move(*pattern));
  }
  return out;
}

std::expected<Capability, Error> parse_capability(const nlohmann::json& object) {
  if (!object.is_object()) return std::unexpected(Error{"a capability must be a JSON object"});
  Capability capability;
  const auto id = object.find("identifier");
  if (id == object.end() || !id->is_string()) {
    return std::unexpected(Error{"a capability needs a string \"identifier\""});
  }
  capability.identifier = id->get<std::string>();
  const std::string where = "capability \"" + capability.identifier + "\"";
  if (!is_well_formed_word(capability.identifier)) {
    return std::unexpected(
        Error{"malformed capability identifier \"" + capability.identifier + "\""});
  }
  if (const auto local = object.find("local"); local != object.end()) {
    if (!local->is_boolean())
      return std::unexpected(Error{where + ": \"local\" must be a boolean"});
    if (local->get<bool>()) capability.local.emplace_back();
  } else {
    capability.local.emplace_back();  // local pages are included unless excluded
  }
  if (const auto remote = object.find("remote"); remote != object.end() && !remote->is_null()) {
    if (!remote->is_object()) {
      return std::unexpected(Error{where + ": \"remote\" must be an object"});
    }
    auto urls = strings(*remote, "urls", where + " remote");
    if (!urls) return std::unexpected(std::move(urls.error()));
    for (const std::string& text : *urls) {
      auto rule = url::UrlPattern::compile(text);
      if (!rule) return std::unexpected(Error{where + ": " + rule.error().description});
      capability.remote.push_back(std::move(*rule));
    }
  }
  for (auto [key, target] :
       {std::pair{"windows", &capability.windows}, std::pair{"webviews", &capability.webviews}}) {
    auto texts = strings(object, key, where);
    if (!texts) return std::unexpected(std::move(texts.error()));
    auto patterns = label_patterns(*texts, where);
    if (!patterns) return std::unexpected(std::move(patterns.error()));
    *target = std::move(*patterns);
  }
  auto permissions = strings(object, "permissions", where);
  if (!permissions) return std::unexpected(std::move(permissions.error()));
  capability.permissions = std::move(*permissions);
  if (object.contains("platforms") && !object["platforms"].is_null()) {
    auto platforms = strings(object, "platforms", where);
    if (!platforms) return std::unexpected(std::move(platforms.error()));
    capability.applies = std::ranges::find(*platforms, kPlatform) != platforms->end();
  }
  return capability;
}

// One entry per calling context of the capability.
void add_entries(AccessTable::Part& part, const std::string& command,
                 const Capability& capability) {
  std::vector<ResolvedEntry>& entries = part[command];
  auto add = [&](decltype(ResolvedEntry::context) context) {
    entries.push_back({std::move(context), capability.windows, capability.webviews, std::nullopt,
                       capability.identifier});
  };
  for (const auto& local : capability.local) add(local);
  for (const auto& rule : capability.remote) add(ResolvedEntry::Remote{rule});
}

}  // namespace

std::expected<std::shared_ptr<const AccessTable>, Error> build_access_table(
    const nlohmann::json& capabilities, const nlohmann::json& own_permissions) {
  PermissionRegistry registry = PermissionRegistry::with_builtin_groups();
  if (auto added = registry.add_own(own_permissions); !added) {
    return std::unexpected(std::move(added.error()));
  }
  if (!capabilities.is_array()) {
    return std::unexpected(Error{"the capabilities must be a JSON array"});
  }
  AccessTable::Part allowed;
  AccessTable::Part denied;
  std::set<std::string, std::less<>> seen;
  for (const auto& object : capabilities) {
    auto capability = parse_capability(object);
    if (!capability) return std::unexpected(std::move(capability.error()));
    if (!seen.insert(capability->identifier).second) {
      return std::unexpected(
          Error{"capability \"" + capability->identifier + "\" is defined twice"});
    }
    CommandSet granted;
    for (const std::string& reference : capability->permissions) {
      auto commands = registry.resolve(reference);
      if (!commands) {
        return std::unexpected(Error{"capability \"" + capability->identifier +
                                     "\": " + commands.error().description});
      }
      granted.allow.merge(commands->allow);
      granted.deny.merge(commands->deny);
    }
    if (!capability->applies) continue;
    for (const std::string& command : granted.allow) add_entries(allowed, command, *capability);
    for (const std::string& command : granted.deny) add_entries(denied, command, *capability);
  }
  return std::make_shared<const AccessTable>(std::move(allowed), std::move(denied),
                                             registry.defines_own_permissions());
}

}  // namespace talmire::shell::acl
