#include "shell/platform/gtk/bridge/web_extension/js_string.hpp"

#include <cstdint>

#include "shell/core/json_escapes.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk::extension {
namespace {

void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

std::optional<std::string> decode_json_string(std::string_view literal) {
  if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return std::nullopt;
  const std::string_view text = literal.substr(1, literal.size() - 2);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (++i >= text.size()) return std::nullopt;
    switch (text[i]) {
      case '"':
        out.push_back('"');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case '/':
        out.push_back('/');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'u': {
        const auto unit = hex4(text, i + 1);
        if (!unit) return std::nullopt;
        i += 4;
        std::uint32_t code = *unit;
        if (is_high_surrogate(code) && text.substr(i + 1, 2) == "\\u") {
          if (const auto low = hex4(text, i + 3); low && is_low_surrogate(*low)) {
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
            i += 6;
          }
        }
        if (is_high_surrogate(code) || is_low_surrogate(code)) code = 0xFFFD;  // alone
        append_utf8(out, code);
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

std::optional<std::string> js_string_utf8(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::nullopt;
  // The engine's own JSON writer (not the page's JSON object) escapes every
  // lone surrogate, so the text it gives is whole.
  const GCharPtr json(jsc_value_to_json(value, 0));
  if (!json) return std::nullopt;
  return decode_json_string(json.get());
}

}  // namespace talmire::shell::gtk::extension
