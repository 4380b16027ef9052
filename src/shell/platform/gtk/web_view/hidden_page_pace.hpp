#pragma once
// A game's page keeps its pace while its window is hidden. The engine
// throttles a hidden page by default: a minimized window's 16 ms interval
// ticks about twice a second and its CSS animations stop. A game keeps its
// network heartbeat, its simulation and its queue timers in those timers,
// so the view that shows the game turns that throttling off. The page is
// still told it is hidden (`document.visibilityState`), and animation
// frames still pause, so a game can lower its own work.

#include <webkit/webkit.h>

#include <expected>

#include "shell/core/error.hpp"

namespace talmire::shell::gtk {

// Turns the engine's hidden-page throttling off in `settings` (timers and
// CSS animations). An error names the switch this engine lacks; the other
// is turned off all the same.
[[nodiscard]] std::expected<void, Error> keep_pace_while_hidden(WebKitSettings* settings);

}  // namespace talmire::shell::gtk
