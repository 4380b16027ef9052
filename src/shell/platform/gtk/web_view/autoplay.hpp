#pragma once
// Sound from the first frame for the game: a navigation of the view to a
// page the predicate names (the game's play page) is taken with the
// engine's policy that lets media and Web Audio play without a user
// gesture. Every other page keeps the engine's default (sound only after a
// gesture).

#include <webkit/webkit.h>

#include <functional>
#include <string_view>

namespace talmire::shell::gtk {

// From now on, navigations of `view` to an address for which `autoplay_at`
// is true play sound at once. An empty predicate does nothing.
void play_sound_at_once(WebKitWebView* view, std::function<bool(std::string_view)> autoplay_at);

}  // namespace talmire::shell::gtk
