/*
 * Parses a JSON text, then proves it canonical by serialising the result and comparing that with
 * the input byte for byte. The comparison cannot see key order, because ordered_json keeps members
 * as written and {"b":1,"a":2} dumps back unchanged, so a parse callback checks the keys.
 */
#include "pack/canonical_json.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace talmire::pack_tool {

std::expected<nlohmann::ordered_json, std::string> parse_canonical(std::string_view text) {
  // The last key seen in each open object, to catch repeated or unordered keys.
  std::vector<std::optional<std::string>> last_keys;
  // Holds only the first key fault and is reported after the parse, so a syntax error further on
  // takes precedence.
  std::string key_fault;
  const auto watch_keys = [&](int /*depth*/, nlohmann::ordered_json::parse_event_t event,
                              nlohmann::ordered_json& value) {
    using Event = nlohmann::ordered_json::parse_event_t;
    if (event == Event::object_start) {
      last_keys.emplace_back();
    } else if (event == Event::object_end && !last_keys.empty()) {
      last_keys.pop_back();
    } else if (event == Event::key && !last_keys.empty()) {
      const auto& key = value.get_ref<const std::string&>();
      auto& last = last_keys.back();
      if (key_fault.empty() && last && key <= *last) {
        key_fault = key == *last ? "key \"" + key + "\" occurs twice in one object"
                                 : "key \"" + key + "\" does not follow \"" + *last +
                                       "\" in ascending order";
      }
      last = key;
    }
    // Returning false would make the parser discard the value.
    return true;
  };

  nlohmann::ordered_json document;
  try {
    document = nlohmann::ordered_json::parse(text, watch_keys);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
  if (!key_fault.empty()) return std::unexpected(key_fault);
  // In text that has parsed, a backslash can only begin an escape inside a string, so a plain
  // search is enough.
  if (const auto escape = text.find('\\'); escape != std::string_view::npos) {
    return std::unexpected("escape sequence at byte " + std::to_string(escape));
  }
  const std::string canonical = document.dump();
  // For {"a": 1} the mismatch is the space at byte 5. The size test covers a dump that continues
  // past the end of the text.
  const auto [at, unused] = std::ranges::mismatch(text, canonical);
  if (at != text.end() || canonical.size() != text.size()) {
    return std::unexpected("not in canonical form from byte " +
                           std::to_string(std::distance(text.begin(), at)));
  }
  return document;
}

}  // namespace talmire::pack_tool
