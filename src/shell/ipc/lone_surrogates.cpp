#include "shell/ipc/lone_surrogates.hpp"

#include <cstdint>
#include <optional>

namespace talmire::shell::ipc {
namespace {

constexpr std::size_t kEscapeLength = 6;  // \uXXXX

// The code unit of the \uXXXX escape at `at`, if there is one.
std::optional<std::uint32_t> escape_at(const std::string& text, std::size_t at) noexcept {
  if (at + kEscapeLength > text.size() || text[at] != '\\' || text[at + 1] != 'u') {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (std::size_t i = at + 2; i < at + kEscapeLength; ++i) {
    const char c = text[i];
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value |= static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return value;
}

bool is_high(std::uint32_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(std::uint32_t unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

void mend_lone_surrogates(std::string& json_text) noexcept {
  std::size_t i = 0;
  while (i < json_text.size()) {
    if (json_text[i] != '\\') {
      ++i;
      continue;
    }
    const auto unit = escape_at(json_text, i);
    if (!unit) {
      i += 2;  // any other escape, "\\" included, is two characters
      continue;
    }
    if (is_high(*unit)) {
      if (const auto next = escape_at(json_text, i + kEscapeLength); next && is_low(*next)) {
        i += 2 * kEscapeLength;  // a pair
        continue;
      }
    }
    if (is_high(*unit) || is_low(*unit)) json_text.replace(i + 2, 4, "fffd");
    i += kEscapeLength;
  }
}

}  // namespace talmire::shell::ipc
