#include "shell/page/cross_origin_isolation.hpp"

#include <cstddef>

namespace talmire::shell {
namespace {

bool lower_alpha(char c) noexcept { return c >= 'a' && c <= 'z'; }
bool digit(char c) noexcept { return c >= '0' && c <= '9'; }
bool alpha(char c) noexcept { return lower_alpha(c) || (c >= 'A' && c <= 'Z'); }

bool token_char(char c) noexcept {
  constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~:/";
  return alpha(c) || digit(c) || kMarks.find(c) != std::string_view::npos;
}

std::string_view trim(std::string_view text) noexcept {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A parameter's value: a quoted string or a token (the forms reports use).
// Returns how many characters it takes, 0 when it is neither.
std::size_t value_length(std::string_view text) noexcept {
  if (text.empty()) return 0;
  if (text.front() == '"') {
    for (std::size_t i = 1; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') return i + 1;
      if (c == '\\') {
        if (++i == text.size() || (text[i] != '"' && text[i] != '\\')) return 0;
      } else if (c < 0x20 || c > 0x7e) {
        return 0;
      }
    }
    return 0;  // no closing quote
  }
  if (!alpha(text.front()) && text.front() != '*') return 0;
  std::size_t i = 1;
  while (i < text.size() && token_char(text[i])) ++i;
  return i;
}

// `*( ";" *SP key [ "=" value ] )`, the whole of `text`.
bool parameters(std::string_view text) noexcept {
  while (!text.empty()) {
    if (text.front() != ';') return false;
    text.remove_prefix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty() || (!lower_alpha(text.front()) && text.front() != '*')) return false;
    std::size_t key = 1;
    while (key < text.size() &&
           (lower_alpha(text[key]) || digit(text[key]) ||
            std::string_view("_-.*").find(text[key]) != std::string_view::npos)) {
      ++key;
    }
    text.remove_prefix(key);
    if (!text.empty() && text.front() == '=') {
      text.remove_prefix(1);
      const std::size_t length = value_length(text);
      if (length == 0) return false;
      text.remove_prefix(length);
    }
  }
  return true;
}

// The scheme of an address the engine wrote (lower case), or empty.
std::string_view scheme_of(std::string_view address) noexcept {
  const auto colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view scheme = address.substr(0, colon);
  for (const char c : scheme) {
    if (!lower_alpha(c) && !digit(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return scheme;
}

}  // namespace

bool policy_is(std::string_view value, std::string_view token) noexcept {
  value = trim(value);
  if (!value.starts_with(token)) return false;
  return parameters(value.substr(token.size()));
}

FrameVerdict judge_frame_response(const FrameResponse& response) noexcept {
  const std::string_view scheme = scheme_of(response.address);
  if (scheme == "https" && response.embedder_policy &&
      policy_is(*response.embedder_policy, "require-corp") &&
      (!response.main_frame ||
       (response.opener_policy && policy_is(*response.opener_policy, "same-origin")))) {
    return FrameVerdict::isolated;
  }
  // A main frame never inherits: the document that made its address is gone
  // by then, and the UI cannot tell what it was.
  if (!response.main_frame &&
      (scheme == "data" || scheme == "blob" || response.address == "about:blank" ||
       response.address == "about:srcdoc")) {
    return FrameVerdict::made_by_its_parent;
  }
  return FrameVerdict::refused;
}

}  // namespace talmire::shell
