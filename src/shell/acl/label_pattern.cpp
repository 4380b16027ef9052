#include "shell/acl/label_pattern.hpp"

namespace talmire::shell::acl {

std::expected<LabelPattern, Error> LabelPattern::compile(std::string_view pattern) {
  LabelPattern compiled;
  compiled.source_ = std::string(pattern);
  auto bad = [&](std::string_view why) {
    return std::unexpected(
        Error{"invalid label pattern \"" + std::string(pattern) + "\": " + std::string(why)});
  };
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    Token token;
    if (c == '*') {
      token.kind = Token::Kind::any_run;
    } else if (c == '?') {
      token.kind = Token::Kind::any_one;
    } else if (c == '\\') {
      if (++i == pattern.size()) return bad("trailing escape character");
      token.ch = pattern[i];
    } else if (c == '[') {
      token.kind = Token::Kind::set;
      std::size_t j = i + 1;
      if (j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^')) {
        token.negated = true;
        ++j;
      }
      // A "]" right after the opening (or its "!") is a member, not the end.
      bool first = true;
      for (; j < pattern.size() && (first || pattern[j] != ']'); ++j, first = false) {
        const char low = pattern[j];
        if (j + 2 < pattern.size() && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
          const char high = pattern[j + 2];
          if (high < low) return bad("reversed range in a character set");
          token.ranges.emplace_back(low, high);
          j += 2;
        } else {
          token.ranges.emplace_back(low, low);
        }
      }
      if (j == pattern.size()) return bad("unclosed character set");
      i = j;
    } else {
      token.ch = c;
    }
    compiled.tokens_.push_back(std::move(token));
  }
  return compiled;
}

bool LabelPattern::matches(std::string_view label) const {
  // Iterative wildcard matching with one backtrack point: the last "*".
  std::size_t t = 0;
  std::size_t s = 0;
  std::size_t star_token = std::string_view::npos;
  std::size_t star_text = 0;
  auto accepts = [](const Token& token, char c) {
    switch (token.kind) {
      case Token::Kind::literal:
        return token.ch == c;
      case Token::Kind::any_one:
        return true;
      case Token::Kind::set: {
        bool in = false;
        for (const auto& [low, high] : token.ranges) in = in || (c >= low && c <= high);
        return in != token.negated;
      }
      case Token::Kind::any_run:
        return false;
    }
    return false;
  };
  while (s < label.size()) {
    if (t < tokens_.size() && tokens_[t].kind == Token::Kind::any_run) {
      star_token = t++;
      star_text = s;
    } else if (t < tokens_.size() && accepts(tokens_[t], label[s])) {
      ++t;
      ++s;
    } else if (star_token != std::string_view::npos) {
      t = star_token + 1;
      s = ++star_text;
    } else {
      return false;
    }
  }
  while (t < tokens_.size() && tokens_[t].kind == Token::Kind::any_run) ++t;
  return t == tokens_.size();
}

}  // namespace talmire::shell::acl
