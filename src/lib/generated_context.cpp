#include "lib/generated_context.hpp"

#include <cstdint>
#include <span>
#include <string_view>

#include "talmire_config_data.hpp"

namespace talmire {
namespace {

constexpr std::uint32_t kWindowIconSize = 128;

std::string_view as_text(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::span<const std::uint8_t> as_octets(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace

shell::context::ContextSource compiled_context_source() {
  return shell::context::ContextSource{
      .config_json = as_text(config::embedded::app_json()),
      .own_permissions_json = as_text(config::embedded::own_permissions_json()),
      .default_window_icon = shell::Icon{.width = kWindowIconSize,
                                         .height = kWindowIconSize,
                                         .rgba = as_octets(config::embedded::window_icon_rgba())},
      .description = "TALMIRE desktop client",
      .package_name = "talmire-client"};
}

std::expected<shell::AppContext, shell::Error> generate_context() {
  return shell::context::build_context(compiled_context_source());
}

}  // namespace talmire
