#include "shell/core/json_text.hpp"

#include <nlohmann/json.hpp>

namespace talmire::shell {

JsonKind json_kind_of(const nlohmann::json& value) noexcept {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return JsonKind::null;
    case nlohmann::json::value_t::boolean:
      return JsonKind::boolean;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return JsonKind::integer;
    case nlohmann::json::value_t::number_float:
      return JsonKind::floating_point;
    case nlohmann::json::value_t::string:
      return JsonKind::string;
    case nlohmann::json::value_t::array:
      return JsonKind::array;
    case nlohmann::json::value_t::object:
    case nlohmann::json::value_t::discarded:
      break;
    case nlohmann::json::value_t::binary:
      return JsonKind::binary;
  }
  return JsonKind::object;
}

std::string_view json_kind(const nlohmann::json& value) noexcept {
  switch (json_kind_of(value)) {
    case JsonKind::null:
      return "null";
    case JsonKind::boolean:
      return "a boolean";
    case JsonKind::integer:
    case JsonKind::floating_point:
      return "a number";
    case JsonKind::string:
      return "a string";
    case JsonKind::array:
      return "an array";
    case JsonKind::binary:
      return "binary data";
    case JsonKind::object:
      break;
  }
  return "an object";
}

std::string json_fault_text(std::string_view what) {
  std::string_view text = what;
  if (text.starts_with('[')) {
    if (const std::size_t end = text.find("] "); end != std::string_view::npos) {
      text.remove_prefix(end + 2);
    }
  }
  return std::string(text);
}

std::string json_string(std::string_view text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace talmire::shell
