/*
 * Turns the parsed configuration into an AppConfig, one reader function for each section. Each
 * section opens its own ObjectReader, fills its part of the config and passes the error from
 * finish() to the enclosing reader, so a fault deep inside surfaces in the result of
 * read_app_config(). Settings the shell does not act on go through only_default() and are not
 * stored. The identifier is checked last, once the reading itself has succeeded.
 */
#include "shell/context/app_config_reader.hpp"

#include "shell/context/json_reader.hpp"
#include "shell/context/window_config_reader.hpp"

namespace talmire::shell::context {
namespace {

// Windows are appended in file order, which is the order in which the application later creates
// them.
void read_app_section(const nlohmann::json& value, const std::string& path, AppConfig& config,
                      ObjectReader& outer) {
  ObjectReader in(value, path);
  in.nested("windows", true, [&](const nlohmann::json& windows, const std::string& at) {
    if (!windows.is_array()) {
      in.fail(at + ": expected an array, found " + std::string(json_kind(windows)));
      return;
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
      // The index is added to the path so that an error names the entry: the second window is
      // reported under the array's path followed by "[1]".
      auto window = read_window_config(windows[i], at + "[" + std::to_string(i) + "]");
      if (!window) {
        in.fail(window.error().description);
        // Stops at the first bad window; those already appended do no harm, since the recorded
        // failure keeps the config from being returned.
        return;
      }
      config.windows.push_back(std::move(*window));
    }
  });
  in.optional("withGlobalScriptLibrary", config.with_global_script_library);
  in.only_default("macOSPrivateApi", false);
  in.only_default("registerLinuxAppId", false);
  in.only_default("trayIcon");
  in.only_default("directories");
  // The section's reader is local, so its error has to be handed to the outer reader before it
  // goes out of scope.
  if (auto done = in.finish(); !done) outer.fail(done.error().description);
}

// Only the pattern and the capabilities are stored; the other keys are merely checked.
void read_security_section(const nlohmann::json& value, const std::string& path,
                           SecurityConfig& security, ObjectReader& outer) {
  ObjectReader in(value, path);
  // None of these is honoured: no policy is added to or rewritten in any
  // page, and there is no asset protocol.
  in.only_default("csp");
  in.only_default("devCsp");
  in.only_default("freezePrototype", false);
  in.only_default("keepLocalPagePolicies", false);
  in.only_default("headers");
  in.nested("assetProtocol", false, [&](const nlohmann::json& protocol, const std::string& at) {
    // A third level of reader: its error goes to the security reader first, and from there to the
    // outermost one.
    ObjectReader asset(protocol, at);
    asset.only_default("enable", false);
    asset.only_default("scope", nlohmann::json::array());
    if (auto done = asset.finish(); !done) in.fail(done.error().description);
  });
  in.optional("pattern", security.pattern);
  // Runs after the read above, so it checks the value the config will really carry.
  in.one_of("pattern", security.pattern, {"brownfield"});
  in.nested("capabilities", false, [&](const nlohmann::json& capabilities, const std::string& at) {
    if (!capabilities.is_array()) {
      in.fail(at + ": expected an array, found " + std::string(json_kind(capabilities)));
      return;
    }
    // Copied as raw JSON: only the array shape is checked here, not the entries.
    security.capabilities = capabilities;
  });
  if (auto done = in.finish(); !done) outer.fail(done.error().description);
}

void read_packaging_section(const nlohmann::json& value, const std::string& path,
                            PackagingConfig& packaging, ObjectReader& outer) {
  ObjectReader in(value, path);
  in.optional("icon", packaging.icons);
  in.optional("publisher", packaging.publisher);
  in.optional("copyright", packaging.copyright);
  for (const char* key :
       {"homepage", "license", "licenseFile", "category", "shortDescription", "longDescription"}) {
    in.only_default(key);
  }
  // An empty array is the default here, so a file that spells out "resources": [] agrees with it.
  for (const char* key : {"resources", "fileAssociations", "externalBinaries"}) {
    in.only_default(key, nlohmann::json::array());
  }
  for (const char* key : {"macOS", "iOS", "rpm"}) in.only_default(key, nlohmann::json::object());
  if (auto done = in.finish(); !done) outer.fail(done.error().description);
}

// Nothing in the build runs or watches what this section names.
void read_build_section(const nlohmann::json& value, const std::string& path, ObjectReader& outer) {
  ObjectReader in(value, path);
  for (const char* key : {"devAddress", "frontend", "beforeDevCommand", "beforeBuildCommand",
                          "beforePackageCommand", "features"}) {
    in.only_default(key);
  }
  in.only_default("watchFolders", nlohmann::json::array());
  if (auto done = in.finish(); !done) outer.fail(done.error().description);
}

}  // namespace

// Accepts at least two non-empty labels of ASCII letters, digits and "-", joined by single dots.
// `labels` counts the labels closed by a dot, and `length` the characters of the current one.
// "com.example.app" ends with labels 2 and length 3 and passes; "app" ends with labels 0 and
// fails.
bool valid_identifier(std::string_view identifier) noexcept {
  std::size_t labels = 0;
  std::size_t length = 0;
  for (const char c : identifier) {
    if (c == '.') {
      // A dot with nothing before it means an empty label, as in ".app" or "com..app".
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
  // The last label has no dot to close it, so its length is tested here; "com." fails on this
  // test.
  return length > 0 && labels >= 1;
}

std::expected<AppConfig, Error> read_app_config(const nlohmann::json& value) {
  AppConfig config;
  // The root reader starts with an empty path, and the error that ends the read is taken from it.
  ObjectReader in(value, "");
  in.required("productName", config.product_name);
  in.required("version", config.version);
  in.required("identifier", config.identifier);
  in.only_default("mainBinaryName");
  in.only_default("schema");
  in.nested("app", true, [&](const nlohmann::json& section, const std::string& at) {
    read_app_section(section, at, config, in);
  });
  in.nested("security", true, [&](const nlohmann::json& section, const std::string& at) {
    read_security_section(section, at, config.security, in);
  });
  in.nested("packaging", false, [&](const nlohmann::json& section, const std::string& at) {
    read_packaging_section(section, at, config.packaging, in);
  });
  // Takes no part of the config, because this section is checked but yields nothing to store.
  in.nested("build", false, [&](const nlohmann::json& section, const std::string& at) {
    read_build_section(section, at, in);
  });
  in.only_default("plugins", nlohmann::json::object());
  // Must come before the identifier check: a missing or mistyped identifier is then reported as a
  // reading error and not as a malformed name.
  if (auto done = in.finish(); !done) return std::unexpected(done.error());
  if (!valid_identifier(config.identifier)) {
    return std::unexpected(
        Error{"identifier: \"" + config.identifier + "\" is not a reverse-domain identifier"});
  }
  return config;
}

}  // namespace talmire::shell::context
