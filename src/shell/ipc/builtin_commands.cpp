#include "shell/ipc/builtin_commands.hpp"

#include "shell/ipc/call_args.hpp"
#include "shell/ipc/call_dispatcher.hpp"

namespace talmire::shell::ipc {
namespace {

// "plugin:app|exit" {code}: hands the end request to the loop, replies null.
void app_exit(const Payload& payload, Responder& responder, ExitRequester& exit) {
  auto code = i32_arg(payload, "exit", "code");
  if (!code) {
    responder.error(std::move(code.error()));
    return;
  }
  exit.request_exit(*code);
  responder.json("null");
}

}  // namespace

bool split_builtin_name(std::string_view name, std::string_view& group,
                        std::string_view& command) noexcept {
  constexpr std::string_view kPrefix = "plugin:";
  if (!name.starts_with(kPrefix)) return false;
  name.remove_prefix(kPrefix.size());
  const std::size_t bar = name.find('|');
  if (bar == std::string_view::npos) return false;
  group = name.substr(0, bar);
  command = name.substr(bar + 1);
  return true;
}

bool run_builtin_command(std::string_view group, std::string_view command, const Payload& payload,
                         Responder& responder, ExitRequester& exit) {
  if (group == "app" && command == "exit") {
    app_exit(payload, responder, exit);
    return true;
  }
  return false;
}

}  // namespace talmire::shell::ipc
