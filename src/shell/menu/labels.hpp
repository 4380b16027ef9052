#pragma once
// Menu labels: stored with "&" mnemonics, shown with the markers removed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talmire::shell::menu {

// A stored label read: the text as shown and where its mnemonics are. A
// single "&" marks the character after it and is dropped, "&&" shows as one
// "&", and a single "&" at the end marks nothing.
struct LabelParts {
  std::string text;
  // Byte offsets into `text` of the marked characters, in order.
  std::vector<std::size_t> mnemonics;
  bool operator==(const LabelParts&) const = default;
};
[[nodiscard]] LabelParts split_label(std::string_view stored);

// The label as shown: the text of split_label ("C&lose Window" -> "Close
// Window", "A && B" -> "A & B"). Backends without mnemonics show this.
[[nodiscard]] std::string display_label(std::string_view stored);

// Removes white space (Unicode White_Space) at both ends of UTF-8 text.
[[nodiscard]] std::string_view trim_white_space(std::string_view text) noexcept;

// The stored label of an item that carries the application's name ("About",
// "Hide", "Quit"): the word, one space and the trimmed name with every "&"
// doubled; the word alone when there is no name or it is empty once trimmed.
[[nodiscard]] std::string named_label(std::string_view word,
                                      const std::optional<std::string>& app_name);

}  // namespace talmire::shell::menu
