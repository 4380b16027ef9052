#pragma once
// A parsed JSON value held behind a pointer, so that headers which carry one
// (a call's payload) need only the JSON reader's forward declarations. Code
// that reads the value includes <nlohmann/json.hpp> itself.

#include <memory>

#include <nlohmann/json_fwd.hpp>

namespace talmire::shell {

class JsonValue {
 public:
  JsonValue();                      // null
  JsonValue(nlohmann::json value);  // NOLINT(google-explicit-constructor): a JSON value is one
  JsonValue(JsonValue&&) noexcept = default;
  JsonValue& operator=(JsonValue&&) noexcept = default;
  JsonValue(const JsonValue& other);
  JsonValue& operator=(const JsonValue& other);
  ~JsonValue() = default;

  [[nodiscard]] static JsonValue empty_array();

  // The value; a moved-from JsonValue may only be assigned or destroyed.
  [[nodiscard]] const nlohmann::json& get() const noexcept { return *value_; }
  [[nodiscard]] nlohmann::json& get() noexcept { return *value_; }

 private:
  struct Free {
    void operator()(nlohmann::json* value) const noexcept;
  };
  std::unique_ptr<nlohmann::json, Free> value_;
};

}  // namespace talmire::shell
