/*
 * Builds the script text that pages receive: the embedded library with three placeholders filled
 * in. page_command_table turns the registered built-in groups into the wrapper table, and
 * page_library_script inserts that table, the transport name and the key as JSON, so each stands
 * in the script as a complete literal.
 */
#include "shell/page/page_library.hpp"

#include <nlohmann/json.hpp>

#include "shell/acl/builtin_groups.hpp"
#include "shell/page/transport_name.hpp"
#include "talmire_shell_data.hpp"

namespace talmire::shell {
namespace {

constexpr std::string_view kKeyPlaceholder = "__TALMIRE_INVOKE_KEY__";
constexpr std::string_view kCommandsPlaceholder = "__TALMIRE_PAGE_COMMANDS__";
constexpr std::string_view kTransportPlaceholder = "__TALMIRE_TRANSPORT_NAME__";

// "emit_to" -> "emitTo"
std::string method_name(std::string_view command) {
  std::string method;
  bool upper = false;
  for (const char c : command) {
    if (c == '_') {
      upper = true;
      continue;
    }
    method += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return method;
}

}  // namespace

nlohmann::json page_command_table() {
  nlohmann::json table = nlohmann::json::object();
  for (const auto& group : acl::builtin_groups()) {
    if (!group.registered || group.page_commands.empty()) continue;
    // The lookup creates a null entry that the first wrapper turns into an object; groups without
    // page commands are skipped above, so no entry stays null.
    nlohmann::json& wrappers = table[std::string(group.name)];
    for (const auto& command : group.page_commands) {
      nlohmann::json params = nlohmann::json::array();
      for (const auto param : command.params) params.push_back(param);
      wrappers[method_name(command.command)] = nlohmann::json::array(
          {command.command, std::move(params), nlohmann::json::parse(command.defaults)});
    }
  }
  return table;
}

std::string page_library_script(std::string_view key) {
  const auto bytes = embedded::page_library_js();
  std::string script(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Each goes in as JSON text, so no text of the key can escape its literal.
  const std::pair<std::string_view, std::string> values[] = {
      {kCommandsPlaceholder, page_command_table().dump()},
      {kTransportPlaceholder, nlohmann::json(kTransportName).dump()},
      {kKeyPlaceholder, nlohmann::json(std::string(key)).dump()},
  };
  // The key goes in last, so its text is never searched for the other two placeholders. Each
  // search resumes behind the inserted value, so a value that contains its own placeholder cannot
  // loop.
  for (const auto& [placeholder, value] : values) {
    for (auto at = script.find(placeholder); at != std::string::npos;
         at = script.find(placeholder, at + value.size())) {
      script.replace(at, placeholder.size(), value);
    }
  }
  return script;
}

}  // namespace talmire::shell
