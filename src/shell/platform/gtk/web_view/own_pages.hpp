#pragma once
// The client's own pages in a view (a failed start, a stopped game): the
// texts they are made from, kept by the view, and how they are shown.

#include <webkit/webkit.h>

#include <string>
#include <string_view>

namespace talmire::shell::gtk {

struct OwnPageTexts {
  std::string app_name;       // names the client in the page
  std::string start_address;  // what its button loads
};

// Keeps the texts on `view` under `key` (freed with the view) and returns
// them, for the handlers that show the page.
[[nodiscard]] OwnPageTexts* keep_own_page_texts(WebKitWebView* view, const char* key,
                                                std::string_view app_name,
                                                std::string_view start_address);

// Loads `html` at the client's own address, which no access rule admits: the
// page has no bridge rights.
void show_own_page(WebKitWebView* view, const std::string& html);

}  // namespace talmire::shell::gtk
