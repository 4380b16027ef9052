#pragma once
// Trust for the game server's certificate. A release build has no
// certificate of its own and trusts only the system's; a dev or test build
// trusts exactly its generated certificate, and only for the game host.

#include <webkit/webkit.h>

#include <expected>
#include <string>
#include <string_view>

#include "shell/core/error.hpp"

namespace talmire::shell::gtk {

// "localhost:48443" -> "localhost"; a bracketed IPv6 literal keeps its brackets off.
[[nodiscard]] std::string host_without_port(std::string_view host_and_port);

// Trusts `pem` for `game_host` (port ignored) in `session`; nothing when
// `pem` is empty. Fails when `pem` is not a certificate.
std::expected<void, Error> trust_certificate_for_game_host(WebKitNetworkSession* session,
                                                           std::string_view game_host,
                                                           std::string_view pem);

}  // namespace talmire::shell::gtk
