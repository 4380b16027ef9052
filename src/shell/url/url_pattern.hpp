#pragma once
// Address rules written as URL Pattern constructor strings
// ("https://host/play/"). Supported: literal text and the "*" wildcard in
// every component; any other pattern syntax (named groups, regular
// expressions, groups, modifiers) is rejected when the rule is compiled.

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/error.hpp"
#include "shell/url/constructor_string.hpp"
#include "shell/url/page_address.hpp"

namespace talmire::shell::url {

// One compiled component: literal pieces separated by "*" wildcards. An
// absent component matches anything.
class ComponentPattern {
 public:
  static std::expected<ComponentPattern, Error> compile(std::string_view pattern,
                                                        std::string_view component_name);
  static ComponentPattern any() { return ComponentPattern{}; }

  // Case-sensitive, whole-string match.
  [[nodiscard]] bool matches(std::string_view text) const;
  [[nodiscard]] const std::string& source() const noexcept { return source_; }

 private:
  ComponentPattern() = default;
  std::string source_ = "*";
  // Literal pieces; the pattern is pieces[0] * pieces[1] * ... * pieces[n-1].
  std::vector<std::string> pieces_{"", ""};
};

class UrlPattern {
 public:
  // Parses `text`, completes it (empty or absent search and hash become "*",
  // an absent, empty or "/" pathname becomes "*", a host without a port
  // sets the port to "") and compiles it.
  static std::expected<UrlPattern, Error> compile(std::string_view text);

  [[nodiscard]] bool matches(const PageAddress& address) const;
  // An address that cannot be parsed matches nothing.
  [[nodiscard]] bool matches(std::string_view address) const;

  [[nodiscard]] const ComponentPattern& component(Component c) const {
    return components_[static_cast<std::size_t>(c)];
  }
  [[nodiscard]] const std::string& source() const noexcept { return source_; }

 private:
  UrlPattern() = default;
  std::string source_;
  std::array<ComponentPattern, kComponentCount> components_{
      ComponentPattern::any(), ComponentPattern::any(), ComponentPattern::any(),
      ComponentPattern::any(), ComponentPattern::any(), ComponentPattern::any(),
      ComponentPattern::any(), ComponentPattern::any()};
};

}  // namespace talmire::shell::url
