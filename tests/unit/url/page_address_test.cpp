#include "shell/url/page_address.hpp"

#include <gtest/gtest.h>

namespace talmire::shell::url {
namespace {

struct AddressCase {
  const char* text;
  PageAddress expected;
};

TEST(PageAddress, CanonicalComponents) {
  const AddressCase cases[] = {
      {"https://play.example/play/?client=desktop#top",
       {"https", "", "", "play.example", "", "/play/", "client=desktop", "top"}},
      {"HTTPS://PLAY.Example/Play/", {"https", "", "", "play.example", "", "/Play/", "", ""}},
      {"https://play.example:443/play/", {"https", "", "", "play.example", "", "/play/", "", ""}},
      {"https://play.example:0443/play/", {"https", "", "", "play.example", "", "/play/", "", ""}},
      {"https://play.example:8443/play/",
       {"https", "", "", "play.example", "8443", "/play/", "", ""}},
      {"http://play.example:80/", {"http", "", "", "play.example", "", "/", "", ""}},
      {"http://play.example:443/", {"http", "", "", "play.example", "443", "/", "", ""}},
      {"https://play.example:/x", {"https", "", "", "play.example", "", "/x", "", ""}},
      {"https://play.example", {"https", "", "", "play.example", "", "/", "", ""}},
      {"https://user:secret@play.example/play/",
       {"https", "user", "secret", "play.example", "", "/play/", "", ""}},
      {"https://user@play.example/", {"https", "user", "", "play.example", "", "/", "", ""}},
      {"https://[::1]:8443/play/", {"https", "", "", "[::1]", "8443", "/play/", "", ""}},
      {"https://127.0.0.1/", {"https", "", "", "127.0.0.1", "", "/", "", ""}},
      {"https://pl%41y.example/", {"https", "", "", "play.example", "", "/", "", ""}},
      {"appshell://localhost/index.html",
       {"appshell", "", "", "localhost", "", "/index.html", "", ""}},
      {"about:blank", {"about", "", "", "", "", "blank", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_page_address(c.text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().description;
    EXPECT_EQ(parsed->scheme, c.expected.scheme);
    EXPECT_EQ(parsed->username, c.expected.username);
    EXPECT_EQ(parsed->password, c.expected.password);
    EXPECT_EQ(parsed->host, c.expected.host);
    EXPECT_EQ(parsed->port, c.expected.port);
    EXPECT_EQ(parsed->path, c.expected.path);
    EXPECT_EQ(parsed->query, c.expected.query);
    EXPECT_EQ(parsed->fragment, c.expected.fragment);
  }
}

TEST(PageAddress, UnparseableTextFails) {
  for (const char* text :
       {"", "/play/", "play.example/play/", "https://play example/", "https://play.example:99999/",
        "https://play.example:12ab/", "https://[::1/", "://x"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_page_address(text).has_value());
  }
}

}  // namespace
}  // namespace talmire::shell::url
