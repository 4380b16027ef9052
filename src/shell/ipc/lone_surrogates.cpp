#include "shell/ipc/lone_surrogates.hpp"

#include <cstdint>
#include <optional>

#include "shell/core/json_escapes.hpp"

namespace talmire::shell::ipc {
namespace {

constexpr std::size_t kEscapeLength = 6;  // \uXXXX

// The code unit of the \uXXXX escape at `at`, if there is one.
std::optional<std::uint32_t> escape_at(const std::string& text, std::size_t at) noexcept {
  if (at + 2 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  return hex4(text, at + 2);
}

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
    if (is_high_surrogate(*unit)) {
      if (const auto next = escape_at(json_text, i + kEscapeLength);
          next && is_low_surrogate(*next)) {
        i += 2 * kEscapeLength;  // a pair
        continue;
      }
    }
    if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) json_text.replace(i + 2, 4, "fffd");
    i += kEscapeLength;
  }
}

}  // namespace talmire::shell::ipc
