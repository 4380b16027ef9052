/*
 * Looks up one named argument in a call's payload and converts it to a string or a 32-bit integer,
 * or yields a finished error text instead. Both public functions call find_arg first, which turns
 * away raw payloads and absent keys, then check the JSON type themselves and word a mismatch with
 * describe_value. take_string_arg moves the text out of the payload, so each key should be taken
 * once; i32_arg changes nothing.
 */
#include "shell/ipc/call_args.hpp"

#include <limits>

#include "shell/core/json_text.hpp"

namespace talmire::shell::ipc {
namespace {

std::string dump(const nlohmann::json& value) {
  // The replace handler matters: the default one throws on invalid UTF-8, and an error text would
  // then end in an exception. An indent of -1 keeps the value on one line.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// How an argument error names a JSON value: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_value(const nlohmann::json& value) {
  switch (json_kind_of(value)) {
    case JsonKind::null:
      return "null";
    case JsonKind::boolean:
      return "boolean `" + dump(value) + "`";
    case JsonKind::integer:
      return "integer `" + dump(value) + "`";
    case JsonKind::floating_point:
      return "floating point `" + dump(value) + "`";
    case JsonKind::string:
      return "string " + dump(value);
    case JsonKind::array:
      return "sequence";
    case JsonKind::binary:
      return "byte array";
    case JsonKind::object:
      break;
  }
  return "map";
}

std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
  std::string message = "invalid args `";
  message.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return message;
}

// The member `key` of a JSON object payload. Errors (full messages): a raw
// payload, a missing member (a payload that is not an object has none).
std::expected<const nlohmann::json*, std::string> find_arg(const Payload& payload,
                                                           std::string_view command,
                                                           std::string_view key) {
  const auto* value = std::get_if<JsonValue>(&payload);
  if (value == nullptr) {
    std::string reason = "command ";
    reason.append(command)
        .append(" expected a value for key ")
        .append(key)
        .append(" but the IPC call used a bytes payload");
    return std::unexpected(invalid_args(command, key, reason));
  }
  if (const nlohmann::json& json = value->get(); json.is_object()) {
    // The pointer refers into `payload` itself, so it is good only while the payload lives and
    // that member stays in place.
    if (const auto it = json.find(key); it != json.end()) return &*it;
  }
  // For command "open" and key "path" the full text is: invalid args `path` for command `open`:
  // command open missing required key path.
  std::string reason = "command ";
  reason.append(command).append(" missing required key ").append(key);
  return std::unexpected(invalid_args(command, key, reason));
}

}  // namespace

std::expected<std::string, std::string> take_string_arg(Payload& payload, std::string_view command,
                                                        std::string_view key) {
  auto found = find_arg(payload, command, key);
  if (!found) return std::unexpected(std::move(found.error()));
  const nlohmann::json& value = **found;
  // A null counts as a wrong type here, not as a missing key.
  if (!value.is_string()) {
    return std::unexpected(invalid_args(
        command, key, "invalid type: " + describe_value(value) + ", expected a string"));
  }
  // The payload is ours: take the string out instead of copying it.
  return std::move(std::get<JsonValue>(payload).get().find(key)->get_ref<std::string&>());
}

std::expected<std::int32_t, std::string> i32_arg(const Payload& payload, std::string_view command,
                                                 std::string_view key) {
  auto found = find_arg(payload, command, key);
  if (!found) return std::unexpected(std::move(found.error()));
  const nlohmann::json& value = **found;
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // The unsigned test must come first, since is_number_integer() is true for unsigned values too.
  // Read as int64, a number from 2^63 up would turn negative.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // 2147483647 passes; 2147483648 drops through to the "invalid value" error at the end.
    if (number <= static_cast<std::uint64_t>(kMax)) return static_cast<std::int32_t>(number);
  } else if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number >= kMin && number <= kMax) return static_cast<std::int32_t>(number);
  } else {
    // Fractions land here, and so does 1.0: a floating point value is refused even when it is
    // whole.
    return std::unexpected(
        invalid_args(command, key, "invalid type: " + describe_value(value) + ", expected i32"));
  }
  return std::unexpected(
      invalid_args(command, key, "invalid value: " + describe_value(value) + ", expected i32"));
}

}  // namespace talmire::shell::ipc
