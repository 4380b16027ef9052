/*
 * Supplies the parts for dispatcher tests: a key, a start page, a builder for calls, the access
 * table, and recorders for replies and exits. A test builds a call with call(), changes the field
 * it is about, and passes it to a dispatcher made with program_table() and kKey. It then reads the
 * outcome with error_text or json_text.
 */
#pragma once
// A dispatcher over the program's access table with recorded replies and
// exit requests.

#include <optional>
#include <string>
#include <vector>

#include "acl/permission_fixture.hpp"
#include "shell/ipc/call_dispatcher.hpp"

namespace talmire::shell::ipc::testing {

inline constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
inline constexpr const char* kStartPage =
    "https://play.talmire.example/play/?client=desktop&client_version=0.3.0&model_pack=1";

struct RecordingExit : ExitRequester {
  std::vector<int> codes;
  void request_exit(int code) override { codes.push_back(code); }
};

struct Recorder {
  std::vector<Reply> replies;
  // The responder keeps a pointer to this Recorder, which has to stay in place until the answer is
  // in. There is no lock, so answers must not come from several threads at once.
  Responder responder() {
    return Responder([this](Reply reply) { replies.push_back(std::move(reply)); });
  }
};

inline IncomingCall call(std::string name, std::string json_payload,
                         std::string page = kStartPage) {
  IncomingCall incoming;
  incoming.name = std::move(name);
  incoming.payload = std::move(json_payload);
  incoming.key = kKey;
  incoming.window_label = "main";
  incoming.webview_label = "main";
  // Copied here because the next line moves page away; in the other order page_url would take a
  // moved-from string.
  incoming.page_url = page;
  incoming.document_url = std::move(page);
  return incoming;
}

// Null when the table cannot be built; the reason is not reported.
inline std::shared_ptr<const acl::AccessTable> program_table() {
  auto table = acl::build_access_table(acl::testing::quit_game_capabilities(),
                                       acl::testing::own_permissions());
  return table ? *table : nullptr;
}

// The error text of the only reply, or nullopt when it is not an error.
inline std::optional<std::string> error_text(const std::vector<Reply>& replies) {
  // No reply or several also give nullopt, so comparing the result with a text checks that there
  // was exactly one.
  if (replies.size() != 1) return std::nullopt;
  const auto* error = std::get_if<ErrorReply>(&replies.front());
  if (error == nullptr) return std::nullopt;
  return error->message;
}

inline std::optional<std::string> json_text(const std::vector<Reply>& replies) {
  if (replies.size() != 1) return std::nullopt;
  const auto* reply = std::get_if<JsonReply>(&replies.front());
  if (reply == nullptr) return std::nullopt;
  return std::string(reply->view());
}

}  // namespace talmire::shell::ipc::testing
