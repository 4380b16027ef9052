#pragma once
// A page address split into the components the access rules look at, in
// canonical form: scheme and host lower case, the scheme's default port
// dropped, user name and password kept apart.

#include <expected>
#include <string>
#include <string_view>

#include "shell/core/error.hpp"

namespace talmire::shell::url {

struct PageAddress {
  std::string scheme;    // "https"
  std::string username;  // as written (percent-encoded)
  std::string password;
  std::string host;      // lower case; IPv6 literals keep their brackets
  std::string port;      // "" for none or the scheme's default port
  std::string path;      // as written; "/" when a hierarchical address has none
  std::string query;     // without "?"
  std::string fragment;  // without "#"
};

// The port a scheme uses when an address names none ("443" for https), or
// "" when the scheme has no default.
[[nodiscard]] std::string_view default_port(std::string_view scheme) noexcept;

// Parses an absolute address. Relative references and malformed text fail.
[[nodiscard]] std::expected<PageAddress, Error> parse_page_address(std::string_view text);

}  // namespace talmire::shell::url
