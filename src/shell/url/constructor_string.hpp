#pragma once
// URL Pattern constructor strings ("https://host:port/path?q#h") split into
// their component strings, before any component is compiled.

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/core/error.hpp"

namespace talmire::shell::url {

enum class Component { protocol, username, password, hostname, port, pathname, search, hash };
inline constexpr std::size_t kComponentCount = 8;

// The component strings of a constructor string, before compilation; an
// absent component is nullopt.
struct PatternInit {
  std::array<std::optional<std::string>, kComponentCount> parts;

  [[nodiscard]] const std::optional<std::string>& operator[](Component c) const {
    return parts[static_cast<std::size_t>(c)];
  }
  [[nodiscard]] std::optional<std::string>& operator[](Component c) {
    return parts[static_cast<std::size_t>(c)];
  }
};

// Splits a constructor string into its components.
[[nodiscard]] std::expected<PatternInit, Error> parse_constructor_string(std::string_view text);

}  // namespace talmire::shell::url
