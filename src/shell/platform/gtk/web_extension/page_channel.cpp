#include "page_channel.hpp"

#include <memory>

namespace talmire::shell::gtk::extension {
namespace {

constexpr const char* kChannelKey = "talmire-page-channel";

std::uint64_t random_token() {
  // Not a secret, only an identity; GLib seeds its generator from the system.
  std::uint64_t token = 0;
  while (token == 0) {
    token = (static_cast<std::uint64_t>(g_random_int()) << 32) | g_random_int();
  }
  return token;
}

}  // namespace

PageChannel& page_channel(WebKitWebPage* page) {
  auto* channel = static_cast<PageChannel*>(g_object_get_data(G_OBJECT(page), kChannelKey));
  if (channel == nullptr) {
    auto owned = std::make_unique<PageChannel>();
    owned->token = random_token();
    channel = owned.get();
    g_object_set_data_full(G_OBJECT(page), kChannelKey, owned.release(), [](gpointer data) {
      std::unique_ptr<PageChannel>(static_cast<PageChannel*>(data));
    });
  }
  return *channel;
}

}  // namespace talmire::shell::gtk::extension
