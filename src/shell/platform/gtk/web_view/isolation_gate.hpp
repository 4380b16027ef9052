#pragma once
// The UI's gate for a build whose pages get shared memory (the game server
// isolates its pages): the engine shows no document whose main response is
// not cross-origin isolated (shell/page/cross_origin_isolation.hpp). A
// refused main frame shows the failed-start page, which says that the game
// server did not isolate the page, with Try again; a refused subframe stays
// empty. Each refusal is the warning not_isolated_refused.

#include <webkit/webkit.h>

namespace talmire::shell::gtk {

// From now on, every frame's main response in `view` is judged before the
// engine shows it. `view` must explain its load failures
// (explain_load_failures). Connect it after the other response handlers.
void refuse_documents_without_isolation(WebKitWebView* view);

}  // namespace talmire::shell::gtk
