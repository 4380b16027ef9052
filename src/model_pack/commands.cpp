#include "model_pack/commands.hpp"

#include <array>
#include <string_view>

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
    invoke.responder.json(json_string_literal(builtin_pack().manifest));
    return true;
  }
  return false;
}

}  // namespace talmire::model_pack
