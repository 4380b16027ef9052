#include "shell/url/url_pattern.hpp"

#include <algorithm>
#include <utility>

#include "shell/url/pattern_tokens.hpp"

namespace talmire::shell::url {
namespace {

using detail::TokenType;

constexpr std::array<std::string_view, kComponentCount> kComponentNames{
    "protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"};

std::string_view token_syntax_name(TokenType type) {
  switch (type) {
    case TokenType::open:
    case TokenType::close:
      return "group";
    case TokenType::regexp:
      return "regular expression";
    case TokenType::name:
      return "named group";
    case TokenType::other_modifier:
      return "modifier";
    default:
      return "character";
  }
}

bool has_wildcard(const std::string& pattern) { return pattern.find('*') != std::string::npos; }

void lower_ascii(std::string& text) {
  std::ranges::transform(text, text.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
}

}  // namespace

std::expected<ComponentPattern, Error> ComponentPattern::compile(std::string_view pattern,
                                                                 std::string_view component_name) {
  auto tokens = detail::tokenize(pattern, detail::TokenPolicy::strict);
  if (!tokens) {
    return std::unexpected(Error{"invalid " + std::string(component_name) + " pattern \"" +
                                 std::string(pattern) + "\": " + tokens.error().description});
  }
  ComponentPattern compiled;
  compiled.source_ = std::string(pattern);
  compiled.pieces_.assign(1, std::string{});
  for (const detail::Token& token : *tokens) {
    switch (token.type) {
      case TokenType::character:
      case TokenType::escaped_char:
        compiled.pieces_.back().append(token.value);
        break;
      case TokenType::asterisk:
        compiled.pieces_.emplace_back();
        break;
      case TokenType::end:
        break;
      default:
        return std::unexpected(Error{
            "unsupported " + std::string(token_syntax_name(token.type)) + " \"" +
            std::string(token.value) + "\" in " + std::string(component_name) + " pattern \"" +
            std::string(pattern) + "\": only literal text and \"*\" are supported"});
    }
  }
  return compiled;
}

bool ComponentPattern::matches(std::string_view text) const {
  if (pieces_.size() == 1) return text == pieces_.front();
  const std::string& first = pieces_.front();
  const std::string& last = pieces_.back();
  if (text.size() < first.size() + last.size() || !text.starts_with(first) ||
      !text.ends_with(last)) {
    return false;
  }
  // Between the fixed ends, each middle piece is found leftmost in turn.
  std::string_view rest = text.substr(first.size(), text.size() - first.size() - last.size());
  for (std::size_t i = 1; i + 1 < pieces_.size(); ++i) {
    const std::size_t at = rest.find(pieces_[i]);
    if (at == std::string_view::npos) return false;
    rest.remove_prefix(at + pieces_[i].size());
  }
  return true;
}

std::expected<UrlPattern, Error> UrlPattern::compile(std::string_view text) {
  auto init = parse_constructor_string(text);
  if (!init) return std::unexpected(std::move(init.error()));
  if (!(*init)[Component::protocol]) {
    return std::unexpected(
        Error{"address rule \"" + std::string(text) + "\" names no scheme; it must be absolute"});
  }
  // Completion: an empty or absent search or hash, and an absent, empty or
  // root pathname, match anything.
  for (const Component c : {Component::search, Component::hash}) {
    if (!(*init)[c] || (*init)[c]->empty()) (*init)[c] = "*";
  }
  auto& pathname = (*init)[Component::pathname];
  if (!pathname || pathname->empty() || *pathname == "/") pathname = "*";
  // Canonical forms of literal components: scheme and host lower case, the
  // scheme's default port written as none.
  auto& protocol = *(*init)[Component::protocol];
  lower_ascii(protocol);
  if (auto& hostname = (*init)[Component::hostname]) lower_ascii(*hostname);
  if (auto& port = (*init)[Component::port];
      port && !has_wildcard(protocol) && !port->empty() && *port == default_port(protocol)) {
    port->clear();
  }

  UrlPattern pattern;
  pattern.source_ = std::string(text);
  for (std::size_t i = 0; i < kComponentCount; ++i) {
    if (!init->parts[i]) continue;
    auto component = ComponentPattern::compile(*init->parts[i], kComponentNames[i]);
    if (!component) {
      return std::unexpected(
          Error{"address rule \"" + std::string(text) + "\": " + component.error().description});
    }
    pattern.components_[i] = std::move(*component);
  }
  return pattern;
}

bool UrlPattern::matches(const PageAddress& address) const {
  return component(Component::protocol).matches(address.scheme) &&
         component(Component::username).matches(address.username) &&
         component(Component::password).matches(address.password) &&
         component(Component::hostname).matches(address.host) &&
         component(Component::port).matches(address.port) &&
         component(Component::pathname).matches(address.path) &&
         component(Component::search).matches(address.query) &&
         component(Component::hash).matches(address.fragment);
}

bool UrlPattern::matches(std::string_view address) const {
  const auto parsed = parse_page_address(address);
  return parsed && matches(*parsed);
}

}  // namespace talmire::shell::url
