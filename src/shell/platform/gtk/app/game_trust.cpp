/*
 * Lets a network session accept one given certificate for the game host. The PEM text is parsed
 * first, so the session is left unchanged when it cannot be read, and the host is stripped of its
 * port before it goes to the engine.
 */
#include "shell/platform/gtk/app/game_trust.hpp"

#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk {

std::string host_without_port(std::string_view host_and_port) {
  if (!host_and_port.empty() && host_and_port.front() == '[') {
    const auto close = host_and_port.find(']');
    // "[::1]:48443" gives "::1": close is 4, so 3 characters are taken from index 1. Without a
    // closing bracket the rest is taken.
    return std::string(host_and_port.substr(
        1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  }
  return std::string(host_and_port.substr(0, host_and_port.find(':')));
}

std::expected<void, Error> trust_certificate_for_game_host(WebKitNetworkSession* session,
                                                           std::string_view game_host,
                                                           std::string_view pem) {
  if (pem.empty()) return {};
  GErrorSlot error;
  auto certificate = adopt(
      g_tls_certificate_new_from_pem(pem.data(), static_cast<gssize>(pem.size()), error.out()));
  if (!certificate) {
    return std::unexpected(
        Error{std::string("the build's trusted certificate cannot be read: ") + error.message()});
  }
  const std::string host = host_without_port(game_host);
  webkit_network_session_allow_tls_certificate_for_host(session, certificate.get(), host.c_str());
  return {};
}

}  // namespace talmire::shell::gtk
