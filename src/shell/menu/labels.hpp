#pragma once
// Menu labels: stored with "&" mnemonics, shown with the markers removed.

#include <optional>
#include <string>
#include <string_view>

namespace talmire::shell::menu {

// The label as shown: a single "&" is dropped and "&&" shows as one "&"
// ("C&lose Window" -> "Close Window", "A && B" -> "A & B").
[[nodiscard]] std::string display_label(std::string_view stored);

// Removes white space (Unicode White_Space) at both ends of UTF-8 text.
[[nodiscard]] std::string_view trim_white_space(std::string_view text) noexcept;

// The stored label of an item that carries the application's name ("About",
// "Hide", "Quit"): the word, one space and the trimmed name with every "&"
// doubled; the word alone when there is no name or it is empty once trimmed.
[[nodiscard]] std::string named_label(std::string_view word,
                                      const std::optional<std::string>& app_name);

}  // namespace talmire::shell::menu
