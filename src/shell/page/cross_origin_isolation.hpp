#pragma once
// Which documents a build for a game server that isolates its pages lets the
// engine show. Such a build gives the web processes shared memory, and the
// engine's switch for it is one per process: so every document in them must
// be cross-origin isolated. The UI judges the main response of every frame
// (after every redirect) by what the server sent with it.

#include <optional>
#include <string_view>

namespace talmire::shell {

// The main response of a frame, as the UI sees it before the engine shows it.
struct FrameResponse {
  std::string_view address;  // where the response came from, after redirects
  bool main_frame = false;
  // The values of Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy
  // (nullopt: the header is absent).
  std::optional<std::string_view> opener_policy;
  std::optional<std::string_view> embedder_policy;
};

enum class FrameVerdict {
  // Over https, with COEP require-corp, and in the main frame COOP
  // same-origin too: the engine makes the document cross-origin isolated.
  isolated,
  // A subframe whose document is made in this process by the one that
  // embeds it (data: and blob:, as about:blank and about:srcdoc, which the
  // engine never asks about): it takes that document's policies.
  made_by_its_parent,
  // Anything else: the engine must not show it.
  refused,
};

[[nodiscard]] FrameVerdict judge_frame_response(const FrameResponse& response) noexcept;

// Whether a policy header's value is `token`, alone or with parameters
// ("require-corp; report-to=\"coep\""). Stricter than the engine, never
// looser: what is refused here the engine may take, never the other way
// round (a value given twice, a token in other case, a quoted one, an
// empty parameter are refused by both).
[[nodiscard]] bool policy_is(std::string_view value, std::string_view token) noexcept;

}  // namespace talmire::shell
