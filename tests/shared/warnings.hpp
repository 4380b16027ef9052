#pragma once
// The warnings in a captured standard error, by event (core/warning.hpp):
// a test matches the event and the data in its detail, never a sentence.

#include <string>
#include <string_view>
#include <vector>

#include "shell/core/warning.hpp"

namespace talmire::test_support {

// The details of the lines "talmire: EVENT DETAIL" of `event` in `text`, in
// order ("" for a line without detail).
inline std::vector<std::string> warned(std::string_view text, shell::Warning event) {
  std::vector<std::string> details;
  const std::string prefix = "talmire: " + std::string(shell::warning_word(event));
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.starts_with(prefix)) continue;
    const std::string_view rest = line.substr(prefix.size());
    if (rest.empty()) {
      details.emplace_back();
    } else if (rest.front() == ' ') {
      details.emplace_back(rest.substr(1));
    }
  }
  return details;
}

}  // namespace talmire::test_support
