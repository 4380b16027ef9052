#pragma once
// Text made at compile time, so that a message naming a constant is built
// from that constant instead of writing its value again.

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace talmire::shell {

// At most N - 1 characters and a closing NUL. Appending past that is an
// error, which in a constant expression stops the build.
template <std::size_t N>
class FixedText {
 public:
  constexpr FixedText() = default;
  constexpr explicit FixedText(std::string_view text) { append(text); }

  constexpr FixedText& append(std::string_view part) {
    if (part.size() >= N - size_) throw std::length_error("FixedText is full");
    for (char c : part) chars_[size_++] = c;
    chars_[size_] = '\0';
    return *this;
  }
  constexpr FixedText& append(std::size_t number) {
    char digits[20]{};
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    while (count > 0) append(std::string_view(&digits[--count], 1));
    return *this;
  }
  // A byte count as people read it: "1 MiB", "8 KiB", "512 bytes".
  constexpr FixedText& append_bytes(std::size_t bytes) {
    constexpr std::size_t kKiB = 1024;
    if (bytes != 0 && bytes % (kKiB * kKiB) == 0)
      return append(bytes / (kKiB * kKiB)).append(" MiB");
    if (bytes != 0 && bytes % kKiB == 0) return append(bytes / kKiB).append(" KiB");
    return append(bytes).append(bytes == 1 ? " byte" : " bytes");
  }

  [[nodiscard]] constexpr const char* c_str() const noexcept { return chars_; }
  [[nodiscard]] constexpr std::string_view view() const noexcept { return {chars_, size_}; }

 private:
  char chars_[N]{};
  std::size_t size_ = 0;
};

}  // namespace talmire::shell
