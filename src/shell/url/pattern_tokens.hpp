#pragma once
// The tokenizer of URL Pattern strings, shared by the constructor-string
// parser and the component compiler.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/error.hpp"

namespace talmire::shell::url::detail {

enum class TokenType {
  open,            // {
  close,           // }
  regexp,          // (...)
  name,            // :name
  character,       // any other character
  escaped_char,    // \x
  other_modifier,  // ? or +
  asterisk,        // *
  end,
  invalid_char,  // a character that starts no valid token (lenient mode only)
};

struct Token {
  TokenType type = TokenType::end;
  std::size_t index = 0;  // where the token starts in the input
  std::string_view value;
};

enum class TokenPolicy { strict, lenient };

// Splits `input` into tokens, ending with one `end` token. In strict mode a
// malformed token is an error; in lenient mode it becomes `invalid_char`.
[[nodiscard]] std::expected<std::vector<Token>, Error> tokenize(std::string_view input,
                                                                TokenPolicy policy);

}  // namespace talmire::shell::url::detail
