#include "shell/context/app_config_reader.hpp"

#include "shell/context/json_reader.hpp"
#include "shell/context/window_config_reader.hpp"

namespace talmire::shell::context {
namespace {

void read_app_section(const nlohmann::json& value, const std::string& path, AppConfig& config,
                      ObjectReader& outer) {
  ObjectReader in(value, path);
  in.nested("windows", true, [&](const nlohmann::json& windows, const std::string& at) {
    if (!windows.is_array()) {
      in.fail(at + ": expected an array, found " + std::string(json_kind(windows)));
      return;
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
      auto window = read_window_config(windows[i], at + "[" + std::to_string(i) + "]");
      if (!window) {
        in.fail(window.error().description);
        return;
      }
      config.windows.push_back(std::move(*window));
    }
  });
  in.optional("withGlobalScriptLibrary", config.with_global_script_library);
  in.optional("macOSPrivateApi", config.macos_private_api);
  in.optional("registerLinuxAppId", config.register_linux_app_id);
  in.optional("trayIcon", config.tray_icon);
  in.optional("directories", config.directories);
  if (auto done = in.finish(); !done) outer.fail(done.error().description);
}

void read_security_section(const nlohmann::json& value, const std::string& path,
                           SecurityConfig& security, ObjectReader& outer) {
  ObjectReader in(value, path);
  in.optional("csp", security.csp);
  in.optional("devCsp", security.dev_csp);
  in.optional("freezePrototype", security.freeze_prototype);
  in.optional("keepLocalPagePolicies", security.keep_local_page_policies);
  in.nested("assetProtocol", false, [&](const nlohmann::json& protocol, const std::string& at) {
    ObjectReader asset(protocol, at);
    asset.optional("enable", security.asset_protocol.enable);
    asset.optional("scope", security.asset_protocol.scope);
    if (auto done = asset.finish(); !done) in.fail(done.error().description);
  });
  in.optional("pattern", security.pattern);
  in.one_of("pattern", security.pattern, {"brownfield"});
  in.nested("capabilities", false, [&](const nlohmann::json& capabilities, const std::string& at) {
    if (!capabilities.is_array()) {
      in.fail(at + ": expected an array, found " + std::string(json_kind(capabilities)));
      return;
    }
    security.capabilities = capabilities;
  });
  in.optional("headers", security.headers);
  if (auto done = in.finish(); !done) outer.fail(done.error().description);
}

void read_packaging_section(const nlohmann::json& value, const std::string& path,
                            PackagingConfig& packaging, ObjectReader& outer) {
  ObjectReader in(value, path);
  in.optional("icon", packaging.icons);
  in.optional("publisher", packaging.publisher);
  in.optional("homepage", packaging.homepage);
  in.optional("copyright", packaging.copyright);
  in.optional("license", packaging.license);
  in.optional("licenseFile", packaging.license_file);
  in.optional("category", packaging.category);
  in.optional("shortDescription", packaging.short_description);
  in.optional("longDescription", packaging.long_description);
  in.optional("resources", packaging.resources);
  in.optional("fileAssociations", packaging.file_associations);
  in.optional("externalBinaries", packaging.external_binaries);
  in.optional("macOS", packaging.macos);
  in.optional("iOS", packaging.ios);
  in.optional("rpm", packaging.rpm);
  if (auto done = in.finish(); !done) outer.fail(done.error().description);
}

void read_build_section(const nlohmann::json& value, const std::string& path, BuildConfig& build,
                        ObjectReader& outer) {
  ObjectReader in(value, path);
  in.optional("devAddress", build.dev_address);
  in.optional("frontend", build.frontend);
  in.optional("beforeDevCommand", build.before_dev_command);
  in.optional("beforeBuildCommand", build.before_build_command);
  in.optional("beforePackageCommand", build.before_package_command);
  in.optional("features", build.features);
  in.optional("watchFolders", build.watch_folders);
  if (auto done = in.finish(); !done) outer.fail(done.error().description);
}

}  // namespace

bool valid_identifier(std::string_view identifier) noexcept {
  std::size_t labels = 0;
  std::size_t length = 0;
  for (const char c : identifier) {
    if (c == '.') {
      if (length == 0) return false;
      ++labels;
      length = 0;
      continue;
    }
    const bool allowed =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!allowed) return false;
    ++length;
  }
  return length > 0 && labels >= 1;
}

std::expected<AppConfig, Error> read_app_config(const nlohmann::json& value) {
  AppConfig config;
  ObjectReader in(value, "");
  in.required("productName", config.product_name);
  in.required("version", config.version);
  in.required("identifier", config.identifier);
  in.optional("mainBinaryName", config.main_binary_name);
  in.optional("schema", config.schema);
  in.nested("app", true, [&](const nlohmann::json& section, const std::string& at) {
    read_app_section(section, at, config, in);
  });
  in.nested("security", true, [&](const nlohmann::json& section, const std::string& at) {
    read_security_section(section, at, config.security, in);
  });
  in.nested("packaging", false, [&](const nlohmann::json& section, const std::string& at) {
    read_packaging_section(section, at, config.packaging, in);
  });
  in.nested("build", false, [&](const nlohmann::json& section, const std::string& at) {
    read_build_section(section, at, config.build, in);
  });
  in.nested("plugins", false, [&](const nlohmann::json& plugins, const std::string& at) {
    if (!plugins.is_object()) {
      in.fail(at + ": expected an object, found " + std::string(json_kind(plugins)));
      return;
    }
    config.plugins = plugins;
  });
  if (auto done = in.finish(); !done) return std::unexpected(done.error());
  if (!valid_identifier(config.identifier)) {
    return std::unexpected(
        Error{"identifier: \"" + config.identifier + "\" is not a reverse-domain identifier"});
  }
  return config;
}

}  // namespace talmire::shell::context
