/*
 * Parses a semantic version by cutting the optional tails off the right end, build first and then
 * pre-release, and reading three numbers from what is left. "1.2.3-rc.1+5" gives build "5",
 * pre-release "rc.1" and the numbers 1, 2 and 3. The pieces are checked as they are cut, and a
 * fault in one gives a message quoting the whole text.
 */
#include "shell/context/semver.hpp"

#include <charconv>
#include <cstdint>
#include <optional>

namespace talmire::shell::context {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A numeric part: digits only, no leading zero unless it is "0".
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Catches both a value above 2^64 - 1 and leftover characters, as in "1x".
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

// Dot-separated identifiers; numeric ones of the pre-release must not have
// leading zeros.
bool valid_identifiers(std::string_view text, bool numeric_rule) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    // A trailing dot gives an empty last part: for "a." the second round starts at 2, the end of
    // the text, and fails below.
    const auto part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (part.empty()) return false;
    bool all_digits = true;
    for (const char c : part) {
      if (!is_identifier_char(c)) return false;
      all_digits = all_digits && is_digit(c);
    }
    // Concerns all-digit parts alone: "01" is refused, while "0" and "0a" pass.
    if (numeric_rule && all_digits && part.size() > 1 && part.front() == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::expected<SemVer, Error> parse_semver(std::string_view text) {
  const auto fail = [&] {
    return std::unexpected(Error{"\"" + std::string(text) + "\" is not a semantic version"});
  };
  SemVer version;
  std::string_view rest = text;
  // The "+" is cut first because a build part may hold "-": "1.0.0+a-b" has no pre-release. A
  // second "+" fails, being no identifier character.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    version.build = std::string(rest.substr(plus + 1));
    if (!valid_identifiers(version.build, false)) return fail();
    rest = rest.substr(0, plus);
  }
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    version.pre = std::string(rest.substr(dash + 1));
    if (!valid_identifiers(version.pre, true)) return fail();
    rest = rest.substr(0, dash);
  }
  std::uint64_t* const parts[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = rest.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return fail();
    const auto number = parse_number(rest.substr(0, dot));
    if (!number) return fail();
    *parts[i] = *number;
    rest = i < 2 ? rest.substr(dot + 1) : std::string_view{};
  }
  return version;
}

std::string to_string(const SemVer& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  if (!version.pre.empty()) text += "-" + version.pre;
  if (!version.build.empty()) text += "+" + version.build;
  return text;
}

}  // namespace talmire::shell::context
