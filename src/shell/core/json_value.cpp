#include "shell/core/json_value.hpp"

#include <nlohmann/json.hpp>

namespace talmire::shell {

JsonValue::JsonValue() : value_(new nlohmann::json()) {}

JsonValue::JsonValue(nlohmann::json value) : value_(new nlohmann::json(std::move(value))) {}

JsonValue::JsonValue(const JsonValue& other) : value_(new nlohmann::json(other.get())) {}

JsonValue& JsonValue::operator=(const JsonValue& other) {
  if (this != &other) value_.reset(new nlohmann::json(other.get()));
  return *this;
}

JsonValue JsonValue::empty_array() { return JsonValue(nlohmann::json::array()); }

void JsonValue::Free::operator()(nlohmann::json* value) const noexcept { delete value; }

}  // namespace talmire::shell
