#include "shell/acl/builtin_groups.hpp"

#include <array>

namespace talmire::shell::acl {
namespace {

using Names = std::string_view;

constexpr std::array<Names, 6> kAppCommands{"exit", "restart", "name", "version", "show", "hide"};
constexpr std::array<Names, 2> kAppDefault{"name", "version"};

constexpr std::array<Names, 4> kEventCommands{"listen", "unlisten", "emit", "emit_to"};
constexpr std::array<Names, 4> kEventDefault{"listen", "unlisten", "emit", "emit_to"};

constexpr std::array<Names, 5> kImageCommands{"new", "from_bytes", "from_path", "rgba", "size"};
constexpr std::array<Names, 5> kImageDefault{"new", "from_bytes", "from_path", "rgba", "size"};

constexpr std::array<Names, 12> kMenuCommands{
    "new",   "append",          "prepend",     "insert",   "remove",   "items",
    "popup", "set_as_app_menu", "set_enabled", "set_text", "get_text", "is_enabled"};
constexpr std::array<Names, 4> kMenuDefault{"new", "items", "get_text", "is_enabled"};

constexpr std::array<Names, 8> kPathCommands{
    "resolve_directory", "resolve", "normalize", "join",
    "dirname",           "extname", "basename",  "is_absolute"};
constexpr std::array<Names, 8> kPathDefault = kPathCommands;

constexpr std::array<Names, 1> kResourcesCommands{"close"};
constexpr std::array<Names, 1> kResourcesDefault{"close"};

constexpr std::array<Names, 6> kTrayCommands{"new",         "set_icon",    "set_menu",
                                             "set_tooltip", "set_visible", "remove"};
constexpr std::array<Names, 0> kTrayDefault{};

constexpr std::array<Names, 8> kWebviewCommands{"create",    "webviews", "set_position", "set_size",
                                                "set_focus", "reload",   "set_zoom",     "close"};
constexpr std::array<Names, 1> kWebviewDefault{"webviews"};

constexpr std::array<Names, 18> kWindowCommands{
    "create",       "windows",   "title",      "set_title",    "close",      "destroy",
    "minimize",     "maximize",  "unmaximize", "show",         "hide",       "set_size",
    "set_position", "set_focus", "is_visible", "is_maximized", "inner_size", "start_dragging"};
constexpr std::array<Names, 5> kWindowDefault{"windows", "title", "is_visible", "is_maximized",
                                              "inner_size"};

constexpr std::array<Names, 1> kExitParams{"code"};
constexpr std::array<PageCommand, 1> kAppPageCommands{{{"exit", kExitParams, R"({"code":0})"}}};

constexpr std::array<BuiltinGroup, 9> kGroups{{
    {"path", kPathCommands, kPathDefault},
    {"event", kEventCommands, kEventDefault},
    {"window", kWindowCommands, kWindowDefault},
    {"webview", kWebviewCommands, kWebviewDefault},
    {"app", kAppCommands, kAppDefault, true, kAppPageCommands},
    {"resources", kResourcesCommands, kResourcesDefault},
    {"image", kImageCommands, kImageDefault},
    {"menu", kMenuCommands, kMenuDefault},
    {"tray", kTrayCommands, kTrayDefault, false},
}};

}  // namespace

std::span<const BuiltinGroup> builtin_groups() noexcept { return kGroups; }

const BuiltinGroup* find_builtin_group(std::string_view name) noexcept {
  for (const BuiltinGroup& group : kGroups) {
    if (group.name == name) return &group;
  }
  return nullptr;
}

std::string builtin_command_name(std::string_view group, std::string_view command) {
  std::string name = "plugin:";
  name.append(group).append("|").append(command);
  return name;
}

}  // namespace talmire::shell::acl
