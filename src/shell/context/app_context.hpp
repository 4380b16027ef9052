#pragma once
// The application context: the whole compiled configuration from which the
// application is built. Built once at start-up, read-only afterwards.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace talmire::shell {

namespace acl {
class AccessTable;
}

// One window entry of the configuration (logical pixels).
struct WindowConfig {
  std::string label = "main";
  bool create = true;
  std::string url;  // absolute start address, validated when the context is built
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<double> x;
  std::optional<double> y;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool focus = true;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  std::optional<bool> devtools;
  bool javascript_disabled = false;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  bool drag_drop_enabled = true;
  std::optional<std::string> user_agent;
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

struct PackagingConfig {
  std::vector<std::string> icons;
  std::optional<std::string> copyright;
  std::optional<std::string> publisher;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  bool with_global_script_library = true;
  PackagingConfig packaging;
};

struct AppContext {
  AppConfig config;
  // Local page files (path -> bytes) served by the shell's own scheme; empty.
  std::map<std::string, std::vector<std::uint8_t>> local_assets;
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
