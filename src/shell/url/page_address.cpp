#include "shell/url/page_address.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace talmire::shell::url {
namespace {

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return out;
}

// Schemes whose addresses always have a host and a path starting with "/".
bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// The port in decimal without leading zeros; "" for none or the default.
std::expected<std::string, Error> canonical_port(std::string_view text, std::string_view scheme) {
  if (text.empty()) return std::string{};
  unsigned value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc{} || ptr != end || value > 65535) {
    return std::unexpected(Error{"port out of range: " + std::string(text)});
  }
  std::string port = std::to_string(value);
  if (port == default_port(scheme)) return std::string{};
  return port;
}

}  // namespace

std::string_view default_port(std::string_view scheme) noexcept {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kPorts{
      {{"http", "80"}, {"https", "443"}, {"ws", "80"}, {"wss", "443"}, {"ftp", "21"}}};
  for (const auto& [name, port] : kPorts) {
    if (name == scheme) return port;
  }
  return {};
}

std::expected<PageAddress, Error> parse_page_address(std::string_view text) {
  const auto parsed = boost::urls::parse_uri(text);
  if (!parsed) {
    return std::unexpected(Error{"not an absolute address: " + parsed.error().message()});
  }
  const boost::urls::url_view& view = *parsed;
  // After an authority the path is empty or absolute; the parser lets
  // "host:12ab/" through as port "12" and path "ab/".
  if (view.has_authority() && !view.encoded_path().empty() &&
      !view.encoded_path().starts_with('/')) {
    return std::unexpected(Error{"malformed authority in " + std::string(text)});
  }
  PageAddress address;
  address.scheme = lower_ascii(view.scheme());
  if (view.has_userinfo()) {
    address.username = view.encoded_user();
    address.password = view.encoded_password();
  }
  // Reg-names are percent-decoded before lower-casing; IP literals keep
  // their brackets.
  address.host = view.host_type() == boost::urls::host_type::name
                     ? lower_ascii(view.host())
                     : lower_ascii(view.encoded_host());
  auto port = canonical_port(view.port(), address.scheme);
  if (!port) return std::unexpected(std::move(port.error()));
  address.port = std::move(*port);
  address.path = view.encoded_path();
  if (address.path.empty() && view.has_authority() && is_special(address.scheme)) {
    address.path = "/";
  }
  address.query = view.encoded_query();
  address.fragment = view.encoded_fragment();
  return address;
}

}  // namespace talmire::shell::url
