#pragma once
// A script string as UTF-8 bytes, whole: with a NUL inside kept and each
// lone surrogate (which has no UTF-8 form) written as U+FFFD. The engine's
// own UTF-8 conversion ends a string at its first lone surrogate.

#include <jsc/jsc.h>

#include <optional>
#include <string>
#include <string_view>

namespace talmire::shell::gtk::extension {

// Nothing when `value` is not a string.
std::optional<std::string> js_string_utf8(JSCValue* value);

// The text of a JSON string literal as UTF-8, lone surrogates as U+FFFD;
// nothing when `literal` is not one.
std::optional<std::string> decode_json_string(std::string_view literal);

}  // namespace talmire::shell::gtk::extension
