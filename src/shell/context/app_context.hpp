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

#include <nlohmann/json.hpp>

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

  // The remaining window settings, by their configuration keys.
  bool focusable = true;
  bool shadow = true;
  bool transparent = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  bool accept_first_mouse = false;
  std::optional<std::string> theme;         // "Light" or "Dark"; unset follows the system
  std::string title_bar_style = "Visible";  // "Visible", "Transparent" or "Overlay"
  bool hidden_title = false;
  bool allow_link_preview = true;
  bool general_autofill_enabled = true;
  bool limit_navigations_to_app_bound_domains = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  bool disable_input_accessory_view = false;
  bool no_redirection_bitmap = false;
  std::string scroll_bar_style = "Default";          // "Default" or "FluentOverlay"
  std::optional<std::string> background_throttling;  // "disabled", "suspend" or "throttle"
  std::optional<std::string> window_classname;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  std::optional<std::string> parent;  // label of the parent window
  std::optional<std::string> proxy_url;
  std::optional<std::string> background_color;
  std::optional<std::string> data_directory;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
  // Structured settings kept as written (null when not set).
  std::optional<nlohmann::json> prevent_overflow;
  std::optional<nlohmann::json> traffic_light_position;
  std::optional<nlohmann::json> window_effects;
  std::optional<nlohmann::json> data_store_identifier;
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
  std::optional<std::string> homepage;
  std::optional<std::string> license;
  std::optional<std::string> license_file;
  std::optional<std::string> category;
  std::optional<std::string> short_description;
  std::optional<std::string> long_description;
  nlohmann::json resources = nlohmann::json::array();
  nlohmann::json file_associations = nlohmann::json::array();
  nlohmann::json external_binaries = nlohmann::json::array();
  nlohmann::json macos = nlohmann::json::object();
  nlohmann::json ios = nlohmann::json::object();
  nlohmann::json rpm = nlohmann::json::object();
};

// The shell's protocol that serves local files to pages.
struct AssetProtocolConfig {
  bool enable = false;
  std::vector<std::string> scope;
};

struct SecurityConfig {
  std::optional<std::string> csp;
  std::optional<std::string> dev_csp;
  bool freeze_prototype = false;
  // Leaves the policies of local pages exactly as written.
  bool keep_local_page_policies = false;
  AssetProtocolConfig asset_protocol;
  // How page calls reach the host; "brownfield": straight from the page.
  std::string pattern = "brownfield";
  // Capability objects written inline (resolved into the access table).
  nlohmann::json capabilities = nlohmann::json::array();
  std::optional<nlohmann::json> headers;
};

struct BuildConfig {
  std::optional<std::string> dev_address;
  std::optional<std::string> frontend;  // a directory or an address
  std::optional<std::string> before_dev_command;
  std::optional<std::string> before_build_command;
  std::optional<std::string> before_package_command;
  std::optional<std::vector<std::string>> features;
  std::vector<std::string> watch_folders;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  bool with_global_script_library = true;
  PackagingConfig packaging;

  std::optional<std::string> main_binary_name;
  std::optional<std::string> schema;
  bool macos_private_api = false;
  bool register_linux_app_id = false;
  std::optional<nlohmann::json> tray_icon;
  std::optional<nlohmann::json> directories;  // overrides of the application's directories
  SecurityConfig security;
  BuildConfig build;
  nlohmann::json plugins = nlohmann::json::object();  // settings per plug-in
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
