#pragma once
// The application menu as platform-neutral data: submenus, items, key
// equivalents and standard actions. A platform backend renders it.

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace talmire::shell::menu {

enum class StandardAction {
  About,
  Hide,
  HideOthers,
  Quit,
  CloseWindow,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  ToggleFullScreen,
  Minimize,
  Zoom,
};

// A key equivalent in the model's own terms (the Command/Option modifiers of
// the reference platform); backends map them to their own modifiers.
struct KeyEquivalent {
  std::string key;  // lower-case key name, e.g. "q", "f"
  bool command = false;
  bool shift = false;
  bool option = false;
  bool control = false;
  bool operator==(const KeyEquivalent&) const = default;
};

struct AboutData {
  std::string name;
  std::string version;
  std::optional<std::string> copyright;
  std::vector<std::string> authors;
  bool operator==(const AboutData&) const = default;
};

struct Separator {
  bool operator==(const Separator&) const = default;
};

struct ActionItem {
  StandardAction action{};
  // Label as stored, with "&" mnemonics ("C&lose Window"); see display_label.
  std::string label;
  std::optional<KeyEquivalent> key;
  bool operator==(const ActionItem&) const = default;
};

struct Submenu;
using Item = std::variant<ActionItem, Separator, Submenu>;

struct Submenu {
  std::string id;     // internal id, never shown
  std::string title;  // shown as is
  std::vector<Item> items;
  // The services submenu: starts empty, registered as the services menu.
  bool services = false;
  bool operator==(const Submenu&) const = default;
};

struct MenuBar {
  std::vector<Submenu> submenus;
  AboutData about;
  bool operator==(const MenuBar&) const = default;
};

// Ids of the submenus the install step looks up.
inline constexpr const char* kWindowMenuId = "__shell_window_menu";
inline constexpr const char* kHelpMenuId = "__shell_help_menu";

}  // namespace talmire::shell::menu
