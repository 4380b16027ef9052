#pragma once
// The user messages between the web-process extension and the UI process.
// Both sides include this header; it holds only names and shapes.

#include <cstdint>

namespace talmire::shell::gtk::wire {

// Folder beside the executable that holds the web-process extension.
inline constexpr const char* kExtensionDirName = "talmire-web-extensions";

// The function the extension puts on the main frame's global object. The page
// library takes it at document start and removes the global name.
inline constexpr const char* kTransportName = "__talmire_transport__";

// A page call: (name, key, document URL, payload kind, payload bytes).
inline constexpr const char* kCallMessage = "talmire.call";
inline constexpr const char* kCallType = "(sssyay)";
inline constexpr const char* kCallFormat = "(sssy@ay)";  // for g_variant_new/get

// The answer to a call: (reply kind, bytes, shared size). JSON and error
// replies carry JSON text in the bytes; raw replies carry the bytes inline,
// or in a memory file (the message's only descriptor) of `shared size` bytes.
inline constexpr const char* kReplyMessage = "talmire.reply";
inline constexpr const char* kReplyType = "(yayt)";
inline constexpr const char* kReplyFormat = "(y@ayt)";  // for g_variant_new/get

enum class PayloadKind : std::uint8_t { json = 0, raw = 1 };
enum class ReplyKind : std::uint8_t { json = 0, raw = 1, error = 2, raw_shared = 3 };

}  // namespace talmire::shell::gtk::wire
