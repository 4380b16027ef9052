#pragma once
// Page arguments arrive as JSON text that the page's own JSON writer made.
// It writes a lone UTF-16 surrogate (a string the page holds is not always
// well-formed) as an escape, "\ud800", which has no UTF-8 form and which
// the JSON reader refuses. Read as U+FFFD instead, as names are.

#include <string>

namespace talmire::shell::ipc {

// Rewrites, in place, each escape of a lone surrogate in `json_text` as
// "\ufffd" (same length, so nothing moves and nothing is allocated). Escaped
// pairs, other escapes and the rest of the text stay as they are.
void mend_lone_surrogates(std::string& json_text) noexcept;

}  // namespace talmire::shell::ipc
