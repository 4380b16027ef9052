#pragma once
// The application context: the whole compiled configuration from which the
// application is built. Built once at start-up, read-only afterwards.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/core/json_value.hpp"

namespace talmire::shell {

namespace acl {
class AccessTable;
}

// What the engine does to a page while its window is hidden (minimized,
// on another workspace): its own throttling, or none.
enum class BackgroundThrottling {
  EngineDefault,
  // The page's timers keep their rate and its CSS animations run, as when
  // the window shows; animation frames still pause.
  Disabled,
};

// One window entry of the configuration (logical pixels). Only the settings
// a backend honours are kept; the configuration readers refuse every other
// window setting unless it has its default.
struct WindowConfig {
  std::string label = "main";
  bool create = true;
  std::string url;  // absolute start address, validated when the context is built
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  bool resizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  std::optional<bool> devtools;
  bool javascript_disabled = false;
  bool drag_drop_enabled = true;
  std::optional<std::string> user_agent;
  BackgroundThrottling background_throttling = BackgroundThrottling::EngineDefault;
};

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;
  std::string build;
  bool operator==(const SemVer&) const = default;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// A bitmap: 8-bit RGBA, rows top to bottom.
struct Icon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;
};

// What the About panel and the installed package use of the packaging
// section; its other settings are refused unless they have their defaults.
struct PackagingConfig {
  std::vector<std::string> icons;
  std::optional<std::string> copyright;
  std::optional<std::string> publisher;
};

struct SecurityConfig {
  // How page calls reach the host; "brownfield": straight from the page.
  std::string pattern = "brownfield";
  // Capability objects written inline (resolved into the access table).
  JsonValue capabilities = JsonValue::empty_array();
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  bool with_global_script_library = true;
  PackagingConfig packaging;
  SecurityConfig security;
};

struct AppContext {
  AppConfig config;
  Icon default_window_icon;
  std::optional<Icon> app_icon;
  PackageInfo package_info;
  std::shared_ptr<const acl::AccessTable> access_table;
  // Scripts added to the top frame of every page at document start.
  std::vector<std::string> page_scripts;
  // The key every page call must carry; fresh random at each start and
  // embedded in the page script library.
  std::string invoke_key;
};

}  // namespace talmire::shell
