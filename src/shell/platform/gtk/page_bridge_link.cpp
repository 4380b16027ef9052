#include "shell/platform/gtk/page_bridge_link.hpp"

#if __has_include("shell/platform/gtk/bridge/page_bridge.hpp")
#include "shell/platform/gtk/bridge/page_bridge.hpp"
#define TALMIRE_WITH_PAGE_BRIDGE 1
#else
namespace talmire::shell::gtk {
class PageBridge {};
}  // namespace talmire::shell::gtk
#endif

namespace talmire::shell::gtk {

std::expected<std::unique_ptr<PageBridgeLink>, Error> PageBridgeLink::create(
    WebKitWebContext* context, Sink sink) {
  auto link = std::make_unique<PageBridgeLink>(Key{});
#ifdef TALMIRE_WITH_PAGE_BRIDGE
  auto bridge = PageBridge::create(context, std::move(sink));
  if (!bridge) return std::unexpected(bridge.error());
  link->bridge_ = std::move(*bridge);
#else
  static_cast<void>(context);
  static_cast<void>(sink);
#endif
  return link;
}

PageBridgeLink::PageBridgeLink(Key) {}
PageBridgeLink::~PageBridgeLink() = default;

void PageBridgeLink::attach(WebKitWebView* view, const std::string& window_label,
                            const std::string& webview_label) {
#ifdef TALMIRE_WITH_PAGE_BRIDGE
  bridge_->attach(view, window_label, webview_label);
#else
  static_cast<void>(view);
  static_cast<void>(window_label);
  static_cast<void>(webview_label);
#endif
}

}  // namespace talmire::shell::gtk
