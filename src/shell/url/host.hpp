#pragma once
// Host parsing as a web engine does it for page addresses: IPv6 and IPv4
// literals in their canonical form, domains percent-decoded and lower case,
// hosts of other schemes kept opaque.

#include <expected>
#include <string>
#include <string_view>

#include "shell/core/error.hpp"

namespace talmire::shell::url {

// The canonical host of `input` (the text between the user info and the
// port). `special` is true for the schemes with a default port (http, https,
// ws, wss, ftp). IPv6 literals keep their brackets.
//
// Domains written with characters beyond ASCII fail: a web engine hands
// hosts over in their ASCII (punycode) form, so such text never names the
// same host as an address the engine writes. Labels in punycode ("xn--")
// are kept as written, in lower case.
[[nodiscard]] std::expected<std::string, Error> parse_host(std::string_view input, bool special);

}  // namespace talmire::shell::url
