#include "shell/context/window_url.hpp"

#include <algorithm>

#include <boost/url/parse.hpp>

namespace talmire::shell::context {
namespace {

// RFC 3986 scheme followed by ":".
bool has_scheme(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  const auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!is_alpha(text.front())) return false;
  return std::ranges::all_of(text.substr(1, colon - 1), [&](char c) {
    return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace

std::expected<std::string, Error> resolve_window_url(std::string_view text) {
  if (!has_scheme(text)) {
    return std::unexpected(Error{"\"" + std::string(text) +
                                 "\" names a local page, and local pages are not served; "
                                 "give an absolute address"});
  }
  const auto parsed = boost::urls::parse_absolute_uri(text);
  if (!parsed) {
    return std::unexpected(Error{"\"" + std::string(text) +
                                 "\" is not an absolute address: " + parsed.error().message()});
  }
  return std::string(text);
}

}  // namespace talmire::shell::context
