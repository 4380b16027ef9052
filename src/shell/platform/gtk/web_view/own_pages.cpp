/*
 * Stores the texts of the client's pages on a view and loads such pages under one fixed address,
 * by which load handlers can recognize them.
 */
#include "shell/platform/gtk/web_view/own_pages.hpp"

#include <memory>

#include "shell/page/own_pages.hpp"

namespace talmire::shell::gtk {

OwnPageTexts* keep_own_page_texts(WebKitWebView* view, const char* key, std::string_view app_name,
                                  std::string_view start_address) {
  auto owned = std::make_unique<OwnPageTexts>(
      OwnPageTexts{std::string(app_name), std::string(start_address)});
  OwnPageTexts* texts = owned.get();
  // Storing under the same key again frees the earlier texts, so pointers from an earlier call
  // would dangle.
  g_object_set_data_full(G_OBJECT(view), key, owned.release(), [](gpointer p) {
    std::default_delete<OwnPageTexts>{}(static_cast<OwnPageTexts*>(p));
  });
  return texts;
}

void show_own_page(WebKitWebView* view, const std::string& html) {
  const std::string address(kOwnPagesAddress);
  webkit_web_view_load_alternate_html(view, html.c_str(), address.c_str(), nullptr);
}

}  // namespace talmire::shell::gtk
