/*
 * Checks one JSON object key by key and keeps the first mismatch as a message with its path. The
 * typed reads, nested() and only_default() fetch through take(), which records the key as seen;
 * finish() then refuses a key that was not asked for, so it must come after the last read.
 * Problems go through fail() rather than being thrown, and reading continues after one. The reader
 * keeps a pointer to the JSON value, which has to outlive it.
 */
#include "shell/context/json_reader.hpp"

namespace talmire::shell::context {

std::optional<std::string> convert(const nlohmann::json& value, bool& out) {
  // The type is checked first because get() would throw on a mismatch. On failure `out` is left
  // alone, so a default stored there survives.
  if (!value.is_boolean()) return "a boolean";
  out = value.get<bool>();
  return std::nullopt;
}

std::optional<std::string> convert(const nlohmann::json& value, double& out) {
  // Integers count too: 800 becomes 800.0.
  if (!value.is_number()) return "a number";
  out = value.get<double>();
  return std::nullopt;
}

std::optional<std::string> convert(const nlohmann::json& value, std::string& out) {
  if (!value.is_string()) return "a string";
  out = value.get<std::string>();
  return std::nullopt;
}

std::optional<std::string> convert(const nlohmann::json& value, std::vector<std::string>& out) {
  if (!value.is_array()) return "an array of strings";
  // Filled aside so that a bad element leaves `out` untouched.
  std::vector<std::string> items;
  items.reserve(value.size());
  for (const auto& item : value) {
    if (!item.is_string()) return "an array of strings";
    items.push_back(item.get<std::string>());
  }
  out = std::move(items);
  return std::nullopt;
}

std::optional<std::string> convert(const nlohmann::json& value, nlohmann::json& out) {
  out = value;
  return std::nullopt;
}

ObjectReader::ObjectReader(const nlohmann::json& value, std::string path) : path_(std::move(path)) {
  if (value.is_object()) {
    object_ = &value;
  } else {
    // object_ stays null, so take() finds nothing and no missing or unknown keys are reported on
    // top.
    fail((path_.empty() ? std::string("the configuration") : path_) +
         ": expected an object, found " + std::string(json_kind(value)));
  }
}

std::string ObjectReader::path_of(std::string_view key) const {
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

const nlohmann::json* ObjectReader::take(std::string_view key, bool is_required) {
  if (object_ == nullptr) return nullptr;
  seen_.emplace(key);
  const auto found = object_->find(key);
  if (found == object_->end()) {
    if (is_required) {
      fail((path_.empty() ? std::string("the configuration") : path_) +
           ": missing required key \"" + std::string(key) + "\"");
    }
    return nullptr;
  }
  return &*found;
}

void ObjectReader::nested(
    std::string_view key, bool is_required,
    const std::function<void(const nlohmann::json&, const std::string&)>& read) {
  if (const auto* value = take(key, is_required)) read(*value, path_of(key));
}

void ObjectReader::only_default(std::string_view key, const nlohmann::json& default_value) {
  // With a default of false, an absent key and false pass, while true and null are refused.
  const auto* value = take(key, false);
  // null stands for "unset", which is the default only where the default is null.
  if (value == nullptr || *value == default_value) return;
  fail(path_of(key) + ": not supported by this client; leave it " +
       (default_value.is_null() ? std::string("unset") : "at " + default_value.dump()));
}

void ObjectReader::one_of(std::string_view key, const std::optional<std::string>& value,
                          std::initializer_list<std::string_view> allowed) {
  // An absent value passes. This method does not mark the key as seen, so the key must also be
  // read by required() or optional().
  if (!value) return;
  for (const auto candidate : allowed) {
    if (*value == candidate) return;
  }
  std::string list;
  for (const auto candidate : allowed) {
    if (!list.empty()) list += ", ";
    list += "\"" + std::string(candidate) + "\"";
  }
  fail(path_of(key) + ": \"" + *value + "\" is not one of " + list);
}

void ObjectReader::fail(std::string message) {
  // The earliest problem wins, so the order of the reads decides which one is reported.
  if (!problem_) problem_ = std::move(message);
}

std::expected<void, Error> ObjectReader::finish() {
  if (!problem_ && object_ != nullptr) {
    // Keys come in sorted order, not file order: of two unknown keys "b" and "a", "a" is named.
    for (const auto& [key, value] : object_->items()) {
      if (!seen_.contains(key)) {
        fail((path_.empty() ? std::string("the configuration") : path_) + ": unknown key \"" + key +
             "\"");
        break;
      }
    }
  }
  if (problem_) return std::unexpected(Error{*problem_});
  return {};
}

}  // namespace talmire::shell::context
