#pragma once
// File-name wildcard patterns for window and web-view labels: "*" any run,
// "?" any one character, "[...]" a set ("[!...]" its complement, "a-z"
// ranges), "\" escapes the next character. Matched case-sensitively against
// the whole label.

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/core/error.hpp"

namespace talmire::shell::acl {

class LabelPattern {
 public:
  static std::expected<LabelPattern, Error> compile(std::string_view pattern);

  [[nodiscard]] bool matches(std::string_view label) const;
  [[nodiscard]] const std::string& source() const noexcept { return source_; }

 private:
  struct Token {
    enum class Kind { literal, any_one, any_run, set } kind = Kind::literal;
    char ch = 0;                                // literal
    std::vector<std::pair<char, char>> ranges;  // set: inclusive ranges
    bool negated = false;                       // set
  };
  LabelPattern() = default;
  std::string source_;
  std::vector<Token> tokens_;
};

}  // namespace talmire::shell::acl
