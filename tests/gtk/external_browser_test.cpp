// Which addresses go to the user's default browser: http and https, in any
// case, and nothing else.

#include "shell/platform/gtk/web_view/external_browser.hpp"

#include <gtest/gtest.h>

namespace talmire::shell::gtk {
namespace {

// Runs a table of addresses through opens_in_browser, which is expected to accept just the http
// and https schemes, whatever their case.
TEST(ExternalBrowser, OnlyHttpAndHttpsGoToTheBrowser) {
  const struct {
    const char* uri;
    bool opens;
  } cases[] = {
      {"https://example.invalid/page?x=1", true},
      {"http://example.invalid/", true},
      {"HTTPS://EXAMPLE.INVALID/", true},
      {"HtTp://example.invalid/", true},
      {"ftp://example.invalid/file", false},
      {"file:///etc/passwd", false},
      {"data:text/html,<p>hi</p>", false},
      {"javascript:alert(1)", false},
      {"blob:https://example.invalid/0f1e", false},
      {"about:blank", false},
      {"mailto:someone@example.invalid", false},
      {"webkit://gpu", false},
      {"httpx://example.invalid/", false},
      {"https-evil://example.invalid/", false},
      {"//example.invalid/no-scheme", false},
      {"example.invalid/https://", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // The address is added to the failure text to identify the row.
    EXPECT_EQ(opens_in_browser(c.uri), c.opens) << c.uri;
  }
}

}  // namespace
}  // namespace talmire::shell::gtk
