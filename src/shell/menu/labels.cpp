/*
 * Reads stored menu labels into shown text plus mnemonic positions, and builds stored labels that
 * carry a name. split_label does the one parse and display_label keeps its text. named_label
 * doubles each "&" of the trimmed name, so that the same parse gives the name back unchanged.
 */
#include "shell/menu/labels.hpp"

#include <array>

namespace talmire::shell::menu {
namespace {

// UTF-8 forms of the Unicode White_Space characters.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

}  // namespace

LabelParts split_label(std::string_view stored) {
  LabelParts parts;
  parts.text.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] != '&') {
      parts.text += stored[i];
    } else if (i + 1 < stored.size() && stored[i + 1] == '&') {
      parts.text += '&';
      ++i;
    } else if (i + 1 < stored.size()) {
      // The marked character is appended on the next turn, so the current length is its offset:
      // "C&lose Window" records 1, the "l".
      parts.mnemonics.push_back(parts.text.size());
    }
  }
  return parts;
}

std::string display_label(std::string_view stored) { return split_label(stored).text; }

std::string_view trim_white_space(std::string_view text) noexcept {
  // Passes repeat until one removes nothing, because taking one character off can expose another
  // that the table lists earlier. The result is a view into the caller's text.
  bool trimmed = true;
  while (trimmed && !text.empty()) {
    trimmed = false;
    for (const auto space : kWhiteSpace) {
      if (text.starts_with(space)) {
        text.remove_prefix(space.size());
        trimmed = true;
      }
      if (text.ends_with(space)) {
        text.remove_suffix(space.size());
        trimmed = true;
      }
    }
  }
  return text;
}

std::string named_label(std::string_view word, const std::optional<std::string>& app_name) {
  const std::string_view name = app_name ? trim_white_space(*app_name) : std::string_view{};
  std::string label(word);
  if (name.empty()) return label;
  label += ' ';
  for (const char c : name) {
    if (c == '&') label += '&';
    label += c;
  }
  return label;
}

}  // namespace talmire::shell::menu
