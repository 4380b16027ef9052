#pragma once
// Where the window side meets the page bridge: made with the web context
// before the first web view, then attached to each web view.

#include <webkit/webkit.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "shell/core/error.hpp"
#include "shell/core/ipc_types.hpp"

namespace talmire::shell::gtk {

class PageBridge;

class PageBridgeLink {
 public:
  using Sink = std::function<void(IncomingCall, Responder)>;

  static std::expected<std::unique_ptr<PageBridgeLink>, Error> create(WebKitWebContext* context,
                                                                      Sink sink);

  struct Key {};
  explicit PageBridgeLink(Key);
  PageBridgeLink(const PageBridgeLink&) = delete;
  PageBridgeLink& operator=(const PageBridgeLink&) = delete;
  ~PageBridgeLink();

  void attach(WebKitWebView* view, const std::string& window_label,
              const std::string& webview_label);

 private:
  std::unique_ptr<PageBridge> bridge_;
};

}  // namespace talmire::shell::gtk
