#include "shell/url/pattern_tokens.hpp"

#include "shell/url/ascii.hpp"

namespace talmire::shell::url::detail {
namespace {

bool is_name_start(char c) { return is_ascii_alpha(c) || c == '_' || c == '$'; }
bool is_name_part(char c) { return is_name_start(c) || is_ascii_digit(c); }

// The end of a "(...)" group starting at `open`, or npos when unbalanced.
std::size_t regexp_end(std::string_view input, std::size_t open) {
  int depth = 1;
  for (std::size_t i = open + 1; i < input.size(); ++i) {
    const char c = input[i];
    if (c == '\\') {
      ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::expected<std::vector<Token>, Error> tokenize(std::string_view input, TokenPolicy policy) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  auto add = [&](TokenType type, std::size_t start, std::size_t length, std::size_t value_start,
                 std::size_t value_length) {
    tokens.push_back({type, start, input.substr(value_start, value_length)});
    i = start + length;
  };
  auto fail = [&](std::size_t start, std::string_view why) -> std::expected<void, Error> {
    if (policy == TokenPolicy::strict) {
      return std::unexpected(Error{std::string(why) + " at position " + std::to_string(start)});
    }
    add(TokenType::invalid_char, start, 1, start, 1);
    return {};
  };
  while (i < input.size()) {
    const std::size_t start = i;
    const char c = input[i];
    if (c == '*') {
      add(TokenType::asterisk, start, 1, start, 1);
    } else if (c == '+' || c == '?') {
      add(TokenType::other_modifier, start, 1, start, 1);
    } else if (c == '\\') {
      if (start + 1 == input.size()) {
        if (auto r = fail(start, "trailing escape character"); !r)
          return std::unexpected(r.error());
      } else {
        add(TokenType::escaped_char, start, 2, start + 1, 1);
      }
    } else if (c == '{') {
      add(TokenType::open, start, 1, start, 1);
    } else if (c == '}') {
      add(TokenType::close, start, 1, start, 1);
    } else if (c == ':') {
      std::size_t end = start + 1;
      if (end < input.size() && is_name_start(input[end])) {
        while (end < input.size() && is_name_part(input[end])) ++end;
        add(TokenType::name, start, end - start, start + 1, end - start - 1);
      } else {
        // A colon that starts no group name is an ordinary character
        // (scheme and port separators).
        add(TokenType::character, start, 1, start, 1);
      }
    } else if (c == '(') {
      const std::size_t end = regexp_end(input, start);
      if (end == std::string_view::npos) {
        if (auto r = fail(start, "unbalanced regular expression group"); !r) {
          return std::unexpected(r.error());
        }
      } else {
        add(TokenType::regexp, start, end - start, start + 1, end - start - 2);
      }
    } else {
      add(TokenType::character, start, 1, start, 1);
    }
  }
  tokens.push_back({TokenType::end, input.size(), {}});
  return tokens;
}

}  // namespace talmire::shell::url::detail
