// Splits a URL Pattern constructor string ("https://host:port/path?q#h")
// into its component strings, following the state machine of the URL
// Pattern standard.

#include "shell/url/constructor_string.hpp"

#include <algorithm>
#include <array>

#include "shell/url/pattern_tokens.hpp"
#include "shell/url/url_pattern.hpp"

namespace talmire::shell::url {
namespace {

using detail::Token;
using detail::TokenType;

// The part of the string being read. In init it is not yet known whether there is a protocol; in
// authority, whether the text starts with credentials or with the host.
enum class State {
  init,
  protocol,
  authority,
  username,
  password,
  hostname,
  port,
  pathname,
  search,
  hash,
  done
};

// init, authority and done stand for no component, so leaving them records nothing.
std::optional<Component> component_of(State state) {
  switch (state) {
    case State::protocol:
      return Component::protocol;
    case State::username:
      return Component::username;
    case State::password:
      return Component::password;
    case State::hostname:
      return Component::hostname;
    case State::port:
      return Component::port;
    case State::pathname:
      return Component::pathname;
    case State::search:
      return Component::search;
    case State::hash:
      return Component::hash;
    default:
      return std::nullopt;
  }
}

bool is_one_of(State state, std::initializer_list<State> states) {
  return std::ranges::any_of(states, [state](State s) { return s == state; });
}

class ConstructorParser {
 public:
  ConstructorParser(std::string_view input, std::vector<Token> tokens)
      : input_(input), tokens_(std::move(tokens)) {}

  PatternInit run() {
    while (index_ < tokens_.size()) {
      // One token forward by default; change_state and rewind set it to 0, so that the token they
      // moved to is itself examined in the new state.
      increment_ = 1;
      if (tokens_[index_].type == TokenType::end) {
        if (state_ == State::init) {
          // No protocol: a relative string; only path, search or hash.
          rewind();
          if (is_hash_prefix()) {
            change_state(State::hash, 1);
          } else if (is_search_prefix()) {
            change_state(State::search, 1);
          } else {
            change_state(State::pathname, 0);
          }
          index_ += increment_;
          continue;
        }
        if (state_ == State::authority) {
          rewind_and_set(State::hostname);
          index_ += increment_;
          continue;
        }
        change_state(State::done, 0);
        break;
      }
      // Tokens inside a group are passed over, so a delimiter between braces does not split the
      // string.
      if (tokens_[index_].type == TokenType::open) {
        ++group_depth_;
        index_ += increment_;
        continue;
      }
      if (group_depth_ > 0) {
        if (tokens_[index_].type == TokenType::close) {
          --group_depth_;
        } else {
          index_ += increment_;
          continue;
        }
      }
      step();
      index_ += increment_;
    }
    // A hostname without a port means an empty port, not an unspecified one.
    if (result_[Component::hostname] && !result_[Component::port]) result_[Component::port] = "";
    return std::move(result_);
  }

 private:
  void step() {
    switch (state_) {
      case State::init:
        // A ":" outside groups shows that there is a protocol; the second pass finds the same ":"
        // and records the text before it.
        if (is_char(":")) rewind_and_set(State::protocol);
        break;
      case State::protocol:
        if (is_char(":")) {
          compute_special_scheme();
          State next = State::pathname;
          std::size_t skip = 1;
          // With slashes the ":" and both of them are skipped. A special scheme expects an
          // authority even without them, and any other scheme goes straight to the path.
          if (next_is_authority_slashes()) {
            next = State::authority;
            skip = 3;
          } else if (special_scheme_) {
            next = State::authority;
          }
          change_state(next, skip);
        }
        break;
      case State::authority:
        if (is_char("@")) {
          rewind_and_set(State::username);
        } else if (is_char("/") || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set(State::hostname);
        }
        break;
      case State::username:
        if (is_char(":")) {
          change_state(State::password, 1);
        } else if (is_char("@")) {
          change_state(State::hostname, 1);
        }
        break;
      case State::password:
        if (is_char("@")) change_state(State::hostname, 1);
        break;
      case State::hostname:
        // Colons inside brackets belong to the address: in "[::1]:8080" the depth is 1 at the
        // first two and back to 0 at the last, which starts the port.
        if (is_char("[")) {
          ++ipv6_depth_;
        } else if (is_char("]")) {
          if (ipv6_depth_ > 0) --ipv6_depth_;
        } else if (is_char(":") && ipv6_depth_ == 0) {
          change_state(State::port, 1);
        } else if (is_char("/")) {
          // Skips nothing, unlike the other delimiters, because the "/" is part of the pathname.
          change_state(State::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::hash, 1);
        }
        break;
      case State::port:
        if (is_char("/")) {
          change_state(State::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::hash, 1);
        }
        break;
      case State::pathname:
        if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::hash, 1);
        }
        break;
      case State::search:
        if (is_hash_prefix()) change_state(State::hash, 1);
        break;
      case State::hash:
      case State::done:
        break;
    }
  }

  // A plain (non-syntax) character token with this value at `at`.
  [[nodiscard]] bool is_char_at(std::size_t at, std::string_view value) const {
    if (at >= tokens_.size()) return false;
    const Token& token = tokens_[at];
    return (token.type == TokenType::character || token.type == TokenType::escaped_char ||
            token.type == TokenType::invalid_char) &&
           token.value == value;
  }
  [[nodiscard]] bool is_char(std::string_view value) const { return is_char_at(index_, value); }

  [[nodiscard]] bool is_hash_prefix() const { return is_char("#"); }

  // "?" starts the search unless it modifies the token before it.
  [[nodiscard]] bool is_search_prefix() const {
    if (is_char("?")) return true;
    const Token& token = tokens_[index_];
    if (token.type != TokenType::other_modifier || token.value != "?") return false;
    // In "/a?b" the "?" follows a plain character and starts the search; in "/:id?" it follows a
    // name and makes that optional.
    if (index_ == 0) return true;
    const TokenType previous = tokens_[index_ - 1].type;
    return previous != TokenType::name && previous != TokenType::regexp &&
           previous != TokenType::close && previous != TokenType::asterisk;
  }

  [[nodiscard]] bool next_is_authority_slashes() const {
    return is_char_at(index_ + 1, "/") && is_char_at(index_ + 2, "/");
  }

  void compute_special_scheme() {
    // The protocol may itself be a pattern, so it is matched against each scheme: "http{s}?"
    // counts as special. One that does not compile counts as not special.
    const auto protocol = ComponentPattern::compile(component_text(), "protocol");
    special_scheme_ = false;
    if (!protocol) return;
    for (const std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
      if (protocol->matches(scheme)) special_scheme_ = true;
    }
  }

  [[nodiscard]] std::string component_text() const {
    // index_ and component_start_ count tokens, while a token's own index is its offset in the
    // input; the text runs up to, not including, the current token.
    const std::size_t from = tokens_[std::min(component_start_, tokens_.size() - 1)].index;
    const std::size_t to = tokens_[index_].index;
    return std::string(input_.substr(from, to - from));
  }

  void change_state(State next, std::size_t skip) {
    // Must come before index_ moves, as component_text() ends at the current token.
    if (auto component = component_of(state_)) result_[*component] = component_text();
    if (state_ != State::init && next != State::done) {
      const bool from_authority_part =
          is_one_of(state_, {State::protocol, State::authority, State::username, State::password});
      if (from_authority_part &&
          is_one_of(next, {State::port, State::pathname, State::search, State::hash}) &&
          !result_[Component::hostname]) {
        result_[Component::hostname] = "";
      }
      if ((from_authority_part || is_one_of(state_, {State::hostname, State::port})) &&
          is_one_of(next, {State::search, State::hash}) && !result_[Component::pathname]) {
        result_[Component::pathname] = special_scheme_ ? "/" : "";
      }
      if ((from_authority_part ||
           is_one_of(state_, {State::hostname, State::port, State::pathname})) &&
          next == State::hash && !result_[Component::search]) {
        result_[Component::search] = "";
      }
    }
    state_ = next;
    index_ += skip;
    component_start_ = index_;
    increment_ = 0;
  }

  // Returns to the start of the current component without recording anything, so the same tokens
  // can be read under another state.
  void rewind() {
    index_ = component_start_;
    increment_ = 0;
  }
  void rewind_and_set(State next) {
    rewind();
    state_ = next;
  }

  std::string_view input_;
  std::vector<Token> tokens_;
  PatternInit result_;
  State state_ = State::init;
  std::size_t index_ = 0;
  std::size_t increment_ = 1;
  std::size_t component_start_ = 0;
  std::size_t group_depth_ = 0;
  std::size_t ipv6_depth_ = 0;
  bool special_scheme_ = false;
};

}  // namespace

std::expected<PatternInit, Error> parse_constructor_string(std::string_view text) {
  auto tokens = detail::tokenize(text, detail::TokenPolicy::lenient);
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  // The parser keeps only a view of `text`, which is enough because it is gone before this
  // returns.
  return ConstructorParser(text, std::move(*tokens)).run();
}

}  // namespace talmire::shell::url
