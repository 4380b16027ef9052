#include "shell/platform/gtk/page_bridge_link.hpp"

#include "shell/platform/gtk/bridge/page_bridge.hpp"

namespace talmire::shell::gtk {

std::expected<std::unique_ptr<PageBridgeLink>, Error> PageBridgeLink::create(
    WebKitWebContext* context, Sink sink) {
  auto link = std::make_unique<PageBridgeLink>(Key{});
  auto bridge = PageBridge::create(context, std::move(sink));
  if (!bridge) return std::unexpected(bridge.error());
  link->bridge_ = std::move(*bridge);
  return link;
}

PageBridgeLink::PageBridgeLink(Key /*key*/) {}
PageBridgeLink::~PageBridgeLink() = default;

void PageBridgeLink::attach(WebKitWebView* view, const std::string& window_label,
                            const std::string& webview_label) {
  bridge_->attach(view, window_label, webview_label);
}

}  // namespace talmire::shell::gtk
