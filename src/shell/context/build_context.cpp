/*
 * Assembles the application context from the compiled-in sources in one pass, stopping at the
 * first step that fails. Each step returns a value or an Error, and the message names the step, so
 * the caller can tell which input was at fault. The configuration is read first because the
 * version, the product name and the capabilities used later come from it. The context stays a
 * local until the end, so a failure does not hand out a half-filled one.
 */
#include "shell/context/build_context.hpp"

#include <nlohmann/json.hpp>

#include "shell/acl/access_table.hpp"
#include "shell/context/app_config_reader.hpp"
#include "shell/context/semver.hpp"
#include "shell/core/json_text.hpp"
#include "shell/ipc/invoke_key.hpp"
#include "shell/page/page_library.hpp"

namespace talmire::shell::context {
namespace {

// `what` leads the message because both JSON texts of the source pass through here.
std::expected<nlohmann::json, Error> parse_json(std::string_view text, std::string_view what) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    // The message carries the line and column of the fault.
    return std::unexpected(Error{std::string(what) + ": " + json_fault_text(error.what())});
  }
}

std::expected<Icon, Error> check_icon(const Icon& icon) {
  // Four bytes per pixel: a 2 x 2 icon needs 16. Widening the first factor makes the whole product
  // a std::size_t instead of a 32-bit value.
  const auto expected_size = std::size_t{icon.width} * icon.height * 4;
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != expected_size) {
    return std::unexpected(Error{"default window icon: " + std::to_string(icon.rgba.size()) +
                                 " bytes do not make a " + std::to_string(icon.width) + " x " +
                                 std::to_string(icon.height) + " RGBA bitmap"});
  }
  return icon;
}

}  // namespace

std::expected<AppContext, Error> build_context(const ContextSource& source) {
  AppContext context;

  auto config_json = parse_json(source.config_json, "application configuration");
  if (!config_json) return std::unexpected(config_json.error());
  auto config = read_app_config(*config_json);
  if (!config) {
    return std::unexpected(Error{"application configuration: " + config.error().description});
  }
  context.config = std::move(*config);

  auto icon = check_icon(source.default_window_icon);
  if (!icon) return std::unexpected(icon.error());
  // Only the span is copied, so the pixels must outlive the context.
  context.default_window_icon = *icon;
  context.app_icon.reset();

  auto version = parse_semver(context.config.version);
  if (!version) return std::unexpected(Error{"version: " + version.error().description});
  context.package_info = PackageInfo{.name = context.config.product_name,
                                     .version = std::move(*version),
                                     .authors = {},
                                     .description = source.description,
                                     .package_name = source.package_name};

  auto own_permissions = parse_json(source.own_permissions_json, "own permissions");
  if (!own_permissions) return std::unexpected(own_permissions.error());
  auto table =
      acl::build_access_table(context.config.security.capabilities.get(), *own_permissions);
  if (!table) return std::unexpected(Error{"permissions: " + table.error().description});
  context.access_table = std::move(*table);

  auto key = ipc::generate_invoke_key();
  if (!key) return std::unexpected(Error{"invoke key: " + key.error().description});
  context.invoke_key = std::move(*key);
  // The script gets the same key that the context keeps, so the key has to exist by now. With the
  // library switched off the key is still made, but page_scripts stays empty.
  if (context.config.with_global_script_library) {
    context.page_scripts.push_back(page_library_script(context.invoke_key));
  }
  return context;
}

}  // namespace talmire::shell::context
