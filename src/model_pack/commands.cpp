#include "model_pack/commands.hpp"

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "model_pack/store.hpp"
#include "shell/ipc/call_args.hpp"

namespace talmire::model_pack {
namespace {

constexpr std::string_view kIndexCommand = "model_pack_index";
constexpr std::string_view kReadCommand = "model_pack_read";

// Writes `text` as one JSON string literal. Runs of characters that need no
// escape are copied whole; the text is never parsed.
std::string json_string_literal(std::string_view text) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  out.push_back('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      default:
        out.append("\\u00");
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(text, run, text.size() - run);
  out.push_back('"');
  return out;
}

// MANIFEST as one JSON string literal, made on first use, once per process:
// every answer of model_pack_index refers to it, so none copies it.
std::string_view manifest_literal() {
  static const std::string literal = json_string_literal(builtin_pack().manifest);
  return literal;
}

void read(shell::Invoke& invoke) {
  auto digest = shell::ipc::take_string_arg(invoke.payload, kReadCommand, "digest");
  if (!digest) {
    invoke.responder.error(std::move(digest.error()));
    return;
  }
  // Made where the transport wants the reply's bytes, so they never move.
  auto content = model_pack_read(*digest, invoke.responder.allocator());
  if (!content) {
    invoke.responder.error(std::string(message(content.error())));
    return;
  }
  invoke.responder.raw(std::move(*content));
}

}  // namespace

bool handle_command(shell::Invoke& invoke) {
  if (invoke.name == kReadCommand) {
    read(invoke);
    return true;
  }
  if (invoke.name == kIndexCommand) {
    invoke.responder.json_constant(manifest_literal());
    return true;
  }
  return false;
}

std::optional<std::size_t> command_cost(std::string_view name, const shell::Payload& payload) {
  // The literal is made once; the first answer makes it (59 kB scanned once).
  if (name == kIndexCommand) return 0;
  if (name != kReadCommand) return std::nullopt;
  // Arguments that do not decode fail with a short text: nothing is unpacked.
  const auto* value = std::get_if<shell::JsonValue>(&payload);
  if (value == nullptr || !value->get().is_object()) return 0;
  const auto digest = value->get().find("digest");
  if (digest == value->get().end() || !digest->is_string()) return 0;
  const auto size = unpacked_size(digest->get_ref<const std::string&>());
  if (!size) return std::nullopt;
  return static_cast<std::size_t>(*size);
}

}  // namespace talmire::model_pack
