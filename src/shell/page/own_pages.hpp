#pragma once
// The pages of the client's own that the window shows when the game cannot
// be shown: when the game server cannot be reached (what went wrong in
// plain words and a "Try again" button), and when the page that showed the
// game ended unexpectedly (a "Reload" button). Either button loads the
// start address and has the keyboard focus; neither page reloads by itself.

#include <string>
#include <string_view>

namespace talmire::shell {

// Why a page could not be loaded, as far as the user needs to know.
enum class LoadFailureKind {
  refused,         // nothing answers at the server's address (it is down)
  host_not_found,  // the server's name cannot be resolved
  no_network,      // no route to the server
  timed_out,       // the server did not answer in time
  no_answer,       // the server took the request and sent nothing back
  tls,             // the server's certificate was not accepted
  not_isolated,    // the server sent the page without cross-origin isolation,
                   // which a build for isolated pages requires
  other,           // anything else; the engine's message says more
};

// The kind as a name that stays (for the log and the page's own markup).
[[nodiscard]] std::string_view failure_name(LoadFailureKind kind) noexcept;

struct LoadFailure {
  LoadFailureKind kind = LoadFailureKind::other;
  // The engine's own description; shown only for `other`.
  std::string detail;
};

// The address both pages are shown at. It is outside every address rule,
// so that calls from them are refused.
inline constexpr std::string_view kOwnPagesAddress = "about:blank";

// What the page's heading says.
[[nodiscard]] std::string_view failure_heading(LoadFailureKind kind) noexcept;

// One sentence saying why, in plain words.
[[nodiscard]] std::string_view plain_reason(LoadFailureKind kind) noexcept;

// `text` with the characters that mean something in HTML replaced by
// character references, safe in element content and quoted attributes.
[[nodiscard]] std::string html_escape(std::string_view text);

// The whole page. `app_name` names the client, `start_address` is what
// "Try again" loads.
[[nodiscard]] std::string start_failure_page(std::string_view app_name,
                                             std::string_view start_address,
                                             const LoadFailure& failure);

// The page shown when the engine's process that showed the game ended (it
// crashed, was killed, ran out of memory, or broke the bridge protocol).
[[nodiscard]] std::string game_stopped_page(std::string_view app_name,
                                            std::string_view start_address);

// The words of the stopped-game explanation, shared by the page and by
// the backend's native form of it (shown when no web page can be).
struct GameStoppedTexts {
  std::string heading;
  std::string body;
  std::string hint;
  std::string button;
};
[[nodiscard]] GameStoppedTexts game_stopped_texts(std::string_view app_name);

}  // namespace talmire::shell
