#include "shell/platform/gtk/bridge/web_extension/page_channel.hpp"

#include <memory>

namespace talmire::shell::gtk::extension {
namespace {

constexpr const char* kChannelKey = "talmire-page-channel";

}  // namespace

PageChannel& page_channel(WebKitWebPage* page) {
  auto* channel = static_cast<PageChannel*>(g_object_get_data(G_OBJECT(page), kChannelKey));
  if (channel == nullptr) {
    auto owned = std::make_unique<PageChannel>();
    channel = owned.get();
    g_object_set_data_full(G_OBJECT(page), kChannelKey, owned.release(), [](gpointer data) {
      std::unique_ptr<PageChannel>(static_cast<PageChannel*>(data));
    });
  }
  return *channel;
}

}  // namespace talmire::shell::gtk::extension
