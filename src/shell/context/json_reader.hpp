#pragma once
// Strict reading of one JSON object of the configuration: every key must be
// known, required keys must be present, and each value must have its type.
// The first problem found is kept and reported by finish(), with the path of
// the offending value ("app.windows[0].minWidth").

#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/error.hpp"
#include "shell/core/json_text.hpp"

namespace talmire::shell::context {

// Converts `value` into `out`; returns what was expected when it cannot.
std::optional<std::string> convert(const nlohmann::json& value, bool& out);
std::optional<std::string> convert(const nlohmann::json& value, double& out);
std::optional<std::string> convert(const nlohmann::json& value, std::string& out);
std::optional<std::string> convert(const nlohmann::json& value, std::vector<std::string>& out);
std::optional<std::string> convert(const nlohmann::json& value, nlohmann::json& out);
template <class T>
std::optional<std::string> convert(const nlohmann::json& value, std::optional<T>& out) {
  if (value.is_null()) {
    out.reset();
    return std::nullopt;
  }
  T inner{};
  if (auto problem = convert(value, inner)) return *problem + " or null";
  out = std::move(inner);
  return std::nullopt;
}

class ObjectReader {
 public:
  // `path` names the object in messages ("" for the top level).
  ObjectReader(const nlohmann::json& value, std::string path);

  template <class T>
  void required(std::string_view key, T& out) {
    if (const auto* value = take(key, true)) store(key, *value, out);
  }
  template <class T>
  void optional(std::string_view key, T& out) {
    if (const auto* value = take(key, false)) store(key, *value, out);
  }
  // Hands the value of `key` to `read` with its path; `read` reports through fail().
  void nested(std::string_view key, bool is_required,
              const std::function<void(const nlohmann::json&, const std::string&)>& read);
  // A setting that this client does not honour: accepted only when it is
  // absent or equal to `default_value` (null only where that is the
  // default), so that setting it cannot be silently ignored.
  void only_default(std::string_view key, const nlohmann::json& default_value = nullptr);
  // Accepts a value only if it is one of `allowed` (after reading it as a string).
  void one_of(std::string_view key, const std::optional<std::string>& value,
              std::initializer_list<std::string_view> allowed);

  void fail(std::string message);
  [[nodiscard]] std::string path_of(std::string_view key) const;
  // The first problem: a value of the wrong type, a missing required key,
  // or else the first key that nothing read.
  [[nodiscard]] std::expected<void, Error> finish();

 private:
  const nlohmann::json* take(std::string_view key, bool is_required);
  template <class T>
  void store(std::string_view key, const nlohmann::json& value, T& out) {
    if (auto problem = convert(value, out)) {
      fail(path_of(key) + ": expected " + *problem + ", found " + std::string(json_kind(value)));
    }
  }

  const nlohmann::json* object_ = nullptr;
  std::string path_;
  std::set<std::string, std::less<>> seen_;
  std::optional<std::string> problem_;
};

}  // namespace talmire::shell::context
