#pragma once
// With the window's drag-and-drop setting on, the shell, not the engine,
// takes what is dropped from other applications (files, links, text): the
// engine never sees such a drop, so it can neither hand it to the page nor
// navigate to a dropped file. Drags that start in the page stay the page's.

#include <webkit/webkit.h>

namespace talmire::shell::gtk {

// Installs the drop handling on `view` (which owns it).
void take_outside_drops(WebKitWebView* view);

}  // namespace talmire::shell::gtk
