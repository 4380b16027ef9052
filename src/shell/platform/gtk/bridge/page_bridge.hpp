#pragma once
// The UI-process end of the page bridge: takes page calls that the
// web-process extension sends as user messages, hands them to the shell, and
// sends the replies back.

#include <webkit/webkit.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "shell/core/error.hpp"
#include "shell/core/ipc_types.hpp"
#include "shell/platform/gtk/bridge/host/call_handling.hpp"

namespace talmire::shell::gtk {

class PageBridge {
 public:
  // Before the first web view exists: registers the web-process extension
  // (found relative to the executable) and gives its folder to the sandbox.
  static std::expected<std::unique_ptr<PageBridge>, Error> create(WebKitWebContext* context,
                                                                  CallSink sink);

  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;
  // Calls that arrive afterwards are dropped unanswered.
  ~PageBridge();

  // Carries page calls of `view` (main frame only) to the sink, and replies
  // back. Raw replies are made in a shared arena per web page process.
  void attach(WebKitWebView* view, std::string window_label, std::string webview_label);

  struct Shared;
  class Key {
    friend class PageBridge;
    Key() = default;
  };
  // Through create() only.
  PageBridge(Key key, std::shared_ptr<Shared> shared);

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace talmire::shell::gtk
