#include "shell/url/page_address.hpp"

#include <array>
#include <utility>
#include <vector>

#include "shell/url/ascii.hpp"
#include "shell/url/host.hpp"

// Addresses are read the way a web engine writes and reads them (the URL
// Standard's basic parser without a base address), for the components the
// access rules look at. Characters that the standard percent-encodes are
// encoded the same way, so the components equal what the engine reports.

namespace talmire::shell::url {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Schemes with a default port, whose addresses always have a host and a
// path, and in which "\" separates like "/".
bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp";
}

// The characters each component percent-encodes, beyond control
// characters, DEL and everything outside ASCII (which all of them encode).
enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };

bool in_set(char c, EncodeSet set) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte > 0x7E) return true;
  const auto query = [c] { return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>'; };
  const auto path = [&] { return query() || c == '?' || c == '`' || c == '{' || c == '}'; };
  switch (set) {
    case EncodeSet::c0_control:
      return false;
    case EncodeSet::fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::query:
      return query();
    case EncodeSet::special_query:
      return query() || c == '\'';
    case EncodeSet::path:
      return path();
    case EncodeSet::userinfo:
      return path() || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
             (c >= '[' && c <= '^') || c == '|';
  }
  return true;
}

void append_encoded(std::string& out, char c, EncodeSet set) {
  if (!in_set(c, set)) {
    out += c;
    return;
  }
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  out += '%';
  out += kHex[byte >> 4U];
  out += kHex[byte & 0xFU];
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool is_single_dot(std::string_view segment) {
  return segment == "." || equals_ignoring_case(segment, "%2e");
}

bool is_double_dot(std::string_view segment) {
  return segment == ".." || equals_ignoring_case(segment, ".%2e") ||
         equals_ignoring_case(segment, "%2e.") || equals_ignoring_case(segment, "%2e%2e");
}

// Leading and trailing control characters and spaces go; tabs and line
// breaks go everywhere.
std::string preprocess(std::string_view text) {
  const auto c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && c0_or_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && c0_or_space(text.back())) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

class Parser {
 public:
  explicit Parser(std::string input) : input_(std::move(input)) {}

  std::expected<PageAddress, Error> run() {
    if (auto scheme = read_scheme(); !scheme) return std::unexpected(std::move(scheme.error()));
    special_ = is_special(address_.scheme);
    if (address_.scheme == "file") {
      // The rules never name local files; such addresses are not read.
      return fail("file addresses are not read");
    }
    if (special_) {
      // Any run of "/" and "\" leads to the authority.
      while (!at_end() && separates(peek())) ++at_;
      if (auto authority = read_authority(); !authority) {
        return std::unexpected(std::move(authority.error()));
      }
      read_path();
    } else if (!at_end() && peek() == '/' && at_ + 1 < input_.size() && input_[at_ + 1] == '/') {
      at_ += 2;
      if (auto authority = read_authority(); !authority) {
        return std::unexpected(std::move(authority.error()));
      }
      if (!at_end() && peek() == '/') read_path();
    } else if (!at_end() && peek() == '/') {
      read_path();
    } else {
      read_opaque_path();
    }
    read_query_and_fragment();
    address_.path = serialized_path();
    return std::move(address_);
  }

 private:
  [[nodiscard]] bool at_end() const { return at_ >= input_.size(); }
  [[nodiscard]] char peek() const { return input_[at_]; }
  // "/", and "\" in special schemes.
  [[nodiscard]] bool separates(char c) const { return c == '/' || (special_ && c == '\\'); }
  // Where the authority (user info, host, port) ends.
  [[nodiscard]] bool ends_authority(char c) const { return separates(c) || c == '?' || c == '#'; }

  [[nodiscard]] std::unexpected<Error> fail(std::string why) const {
    return std::unexpected(Error{std::move(why) + ": " + input_});
  }

  std::expected<void, Error> read_scheme() {
    if (at_end() || !is_ascii_alpha(peek())) return fail("not an absolute address");
    std::string scheme;
    while (!at_end()) {
      const char c = peek();
      if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
        scheme += lower(c);
        ++at_;
      } else {
        break;
      }
    }
    if (at_end() || peek() != ':') return fail("not an absolute address");
    ++at_;
    address_.scheme = std::move(scheme);
    return {};
  }

  std::expected<void, Error> read_authority() {
    std::size_t end = at_;
    while (end < input_.size() && !ends_authority(input_[end])) ++end;
    std::string_view authority = std::string_view(input_).substr(at_, end - at_);
    at_ = end;

    // User info ends at the last "@"; earlier ones belong to it.
    if (const auto at_sign = authority.rfind('@'); at_sign != std::string_view::npos) {
      const std::string_view info = authority.substr(0, at_sign);
      authority.remove_prefix(at_sign + 1);
      if (authority.empty()) return fail("user info without a host");
      bool in_password = false;
      for (const char c : info) {
        if (c == ':' && !in_password) {
          in_password = true;
          continue;
        }
        append_encoded(in_password ? address_.password : address_.username, c, EncodeSet::userinfo);
      }
    }

    // The port follows the first ":" outside brackets.
    std::size_t colon = std::string_view::npos;
    bool in_brackets = false;
    for (std::size_t i = 0; i < authority.size(); ++i) {
      if (authority[i] == '[') in_brackets = true;
      if (authority[i] == ']') in_brackets = false;
      if (authority[i] == ':' && !in_brackets) {
        colon = i;
        break;
      }
    }
    const std::string_view host_text = authority.substr(0, colon);
    if (host_text.empty() && (special_ || colon != std::string_view::npos ||
                              !address_.username.empty() || !address_.password.empty())) {
      return fail("no host");
    }
    auto host = parse_host(host_text, special_);
    if (!host) return fail(host.error().description);
    address_.host = std::move(*host);
    if (colon != std::string_view::npos) {
      if (auto port = read_port(authority.substr(colon + 1)); !port) {
        return std::unexpected(std::move(port.error()));
      }
    }
    return {};
  }

  std::expected<void, Error> read_port(std::string_view text) {
    if (text.empty()) return {};
    unsigned value = 0;
    for (const char c : text) {
      if (!is_ascii_digit(c)) return fail("malformed port");
      value = value * 10 + static_cast<unsigned>(c - '0');
      if (value > 65535) return fail("port out of range");
    }
    std::string port = std::to_string(value);
    if (port != default_port(address_.scheme)) address_.port = std::move(port);
    return {};
  }

  // Segments separated by "/" (and "\" in special schemes), with "." and
  // ".." resolved, up to the query or fragment.
  void read_path() {
    if (!at_end() && separates(peek())) ++at_;
    std::string segment;
    while (true) {
      const bool end = at_end() || peek() == '?' || peek() == '#';
      if (end || separates(peek())) {
        const bool more = !end;
        if (is_double_dot(segment)) {
          if (!segments_.empty()) segments_.pop_back();
          if (!more) segments_.emplace_back();
        } else if (is_single_dot(segment)) {
          if (!more) segments_.emplace_back();
        } else {
          segments_.push_back(std::move(segment));
        }
        segment.clear();
        if (end) break;
        ++at_;
        continue;
      }
      append_encoded(segment, peek(), EncodeSet::path);
      ++at_;
    }
    hierarchical_ = true;
  }

  void read_opaque_path() {
    while (!at_end() && peek() != '?' && peek() != '#') {
      append_encoded(opaque_path_, peek(), EncodeSet::c0_control);
      ++at_;
    }
  }

  void read_query_and_fragment() {
    if (!at_end() && peek() == '?') {
      ++at_;
      const EncodeSet set = special_ ? EncodeSet::special_query : EncodeSet::query;
      while (!at_end() && peek() != '#') {
        append_encoded(address_.query, peek(), set);
        ++at_;
      }
    }
    if (!at_end() && peek() == '#') {
      ++at_;
      while (!at_end()) {
        append_encoded(address_.fragment, peek(), EncodeSet::fragment);
        ++at_;
      }
    }
  }

  [[nodiscard]] std::string serialized_path() const {
    if (special_ && segments_.empty()) return "/";
    if (!hierarchical_) return opaque_path_;
    std::string path;
    for (const std::string& segment : segments_) {
      path += '/';
      path += segment;
    }
    return path;
  }

  std::string input_;
  std::size_t at_ = 0;
  bool special_ = false;
  bool hierarchical_ = false;
  std::vector<std::string> segments_;
  std::string opaque_path_;
  PageAddress address_;
};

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
  return Parser(preprocess(text)).run();
}

}  // namespace talmire::shell::url
