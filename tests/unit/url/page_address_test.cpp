#include "shell/url/page_address.hpp"

#include <gtest/gtest.h>

namespace talmire::shell::url {
namespace {

struct AddressCase {
  const char* text;
  PageAddress expected;
};

void expect_parses(const AddressCase& c) {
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

void expect_fails(const char* text) {
  SCOPED_TRACE(text);
  const auto parsed = parse_page_address(text);
  EXPECT_FALSE(parsed.has_value()) << "host " << parsed->host << " path " << parsed->path;
}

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
  for (const auto& c : cases) expect_parses(c);
}

// What a web engine leaves raw in queries and fragments: brackets, braces,
// "|", "^", "`", "\" in queries, a stray "%", a second "#".
TEST(PageAddress, QueriesAndFragmentsAsTheEngineWritesThem) {
  const AddressCase cases[] = {
      {"https://h/play/?k[]=1", {"https", "", "", "h", "", "/play/", "k[]=1", ""}},
      {"https://h/play/?x=%zz#/map|x{1}",
       {"https", "", "", "h", "", "/play/", "x=%zz", "/map|x{1}"}},
      {"https://h/play/#a#b", {"https", "", "", "h", "", "/play/", "", "a#b"}},
      {"https://h/play/?q=a\\b", {"https", "", "", "h", "", "/play/", "q=a\\b", ""}},
      {"https://h/play/?a^b`c{d}e|f", {"https", "", "", "h", "", "/play/", "a^b`c{d}e|f", ""}},
      {"https://h/play/#[x]^y`z", {"https", "", "", "h", "", "/play/", "", "[x]^y%60z"}},
      {"https://h/play/?%", {"https", "", "", "h", "", "/play/", "%", ""}},
      {"https://h/play/?", {"https", "", "", "h", "", "/play/", "", ""}},
      {"https://h/play/#", {"https", "", "", "h", "", "/play/", "", ""}},
      // From the URL Standard's test data.
      {"http://foo/path;a??e#f#g", {"http", "", "", "foo", "", "/path;a", "?e", "f#g"}},
      {"http://foo/abcd#foo?bar", {"http", "", "", "foo", "", "/abcd", "", "foo?bar"}},
      {"http://f:21/ b ? d # e ", {"http", "", "", "f", "21", "/%20b%20", "%20d%20", "%20e"}},
      {"http://host/?'", {"http", "", "", "host", "", "/", "%27", ""}},
      {"notspecial://host/?'", {"notspecial", "", "", "host", "", "/", "'", ""}},
      {"http://example.org/test?\"", {"http", "", "", "example.org", "", "/test", "%22", ""}},
      {"http://example.org/test?%GH", {"http", "", "", "example.org", "", "/test", "%GH", ""}},
      {"http://example.org/test?a#%GH", {"http", "", "", "example.org", "", "/test", "a", "%GH"}},
      {"http://example.org/test?\xE2\x8C\xA3",
       {"http", "", "", "example.org", "", "/test", "%E2%8C%A3", ""}},
      {"http://foo.bar/baz?qux#foo<bar",
       {"http", "", "", "foo.bar", "", "/baz", "qux", "foo%3Cbar"}},
      {"wss://host/dir/? !\"$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
       {"wss", "", "", "host", "", "/dir/", "%20!%22$%&%27()*+,-./:;%3C=%3E?@[\\]^_`{|}~", ""}},
      {"wss://host/dir/# !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
       {"wss", "", "", "host", "", "/dir/", "", "%20!%22#$%&'()*+,-./:;%3C=%3E?@[\\]^_%60{|}~"}},
      {"h\tt\nt\rp://h\to\ns\rt:9\t0\n0\r0/p\ta\nt\rh?q\tu\ne\rry#f\tr\na\rg",
       {"http", "", "", "host", "9000", "/path", "query", "frag"}},
      {"\x01\x1b http://example.com/\x1f \r ", {"http", "", "", "example.com", "", "/", "", ""}},
  };
  for (const auto& c : cases) expect_parses(c);
}

// Paths: dot segments resolve, "\" separates in http(s), the characters
// the standard encodes are encoded and all others stay as written.
TEST(PageAddress, PathsAsTheEngineWritesThem) {
  const AddressCase cases[] = {
      {"https://h/play/|", {"https", "", "", "h", "", "/play/|", "", ""}},
      {"https://h/play/%7C", {"https", "", "", "h", "", "/play/%7C", "", ""}},
      {"https://h/play/x", {"https", "", "", "h", "", "/play/x", "", ""}},
      {"https://h/play", {"https", "", "", "h", "", "/play", "", ""}},
      {"https://h/x/../play/", {"https", "", "", "h", "", "/play/", "", ""}},
      {"https://h\\play\\", {"https", "", "", "h", "", "/play/", "", ""}},
      {"https:h/play/", {"https", "", "", "h", "", "/play/", "", ""}},
      {"http://example.com/foo/%2e%2", {"http", "", "", "example.com", "", "/foo/%2e%2", "", ""}},
      {"http://example.com/foo/%2e./%2e%2e/.%2e/%2e.bar",
       {"http", "", "", "example.com", "", "/%2e.bar", "", ""}},
      {"http://example.com////../..", {"http", "", "", "example.com", "", "//", "", ""}},
      {"http://example.com/foo/bar//..", {"http", "", "", "example.com", "", "/foo/bar/", "", ""}},
      {"http://example.com/foo/.", {"http", "", "", "example.com", "", "/foo/", "", ""}},
      {"http://example.com/foo%2zbar", {"http", "", "", "example.com", "", "/foo%2zbar", "", ""}},
      {"http://example.com\\\\foo\\\\bar",
       {"http", "", "", "example.com", "", "//foo//bar", "", ""}},
      {"http://example.com/\xE4\xBD\xA0",
       {"http", "", "", "example.com", "", "/%E4%BD%A0", "", ""}},
      {"wss://host/ !\"$%&'()*+,-./:;<=>@[\\]^_`{|}~",
       {"wss", "", "", "host", "", "/%20!%22$%&'()*+,-./:;%3C=%3E@[/]^_%60%7B|%7D~", "", ""}},
      {"foo://host/ !\"$%&'()*+,-./:;<=>@[\\]^_`{|}~",
       {"foo", "", "", "host", "", "/%20!%22$%&'()*+,-./:;%3C=%3E@[\\]^_%60%7B|%7D~", "", ""}},
      {"non-spec:/.//", {"non-spec", "", "", "", "", "//", "", ""}},
      {"sc://h", {"sc", "", "", "h", "", "", "", ""}},
      {"data:text/html,test#test", {"data", "", "", "", "", "text/html,test", "", "test"}},
      {"about:/../", {"about", "", "", "", "", "/", "", ""}},
  };
  for (const auto& c : cases) expect_parses(c);
}

TEST(PageAddress, PortsAsTheEngineWritesThem) {
  const AddressCase cases[] = {
      {"http://f:0/c", {"http", "", "", "f", "0", "/c", "", ""}},
      {"http://f:00000000000000/c", {"http", "", "", "f", "0", "/c", "", ""}},
      {"http://f:00000000000000000000080/c", {"http", "", "", "f", "", "/c", "", ""}},
      {"http://f:\n/c", {"http", "", "", "f", "", "/c", "", ""}},
      {"https://foo:80/", {"https", "", "", "foo", "80", "/", "", ""}},
      {"wss://foo:443/", {"wss", "", "", "foo", "", "/", "", ""}},
      {"ws://foo:443/", {"ws", "", "", "foo", "443", "/", "", ""}},
      {"httpa://foo:80/", {"httpa", "", "", "foo", "80", "/", "", ""}},
      {"http://[2001::1]:80", {"http", "", "", "[2001::1]", "", "/", "", ""}},
  };
  for (const auto& c : cases) expect_parses(c);
  for (const char* text : {"http://f:b/c", "http://f: /c", "http://f:fifty-two/c",
                           "http://f:999999/c", "non-special://f:999999/c",
                           "http://f: 21 / b ? d # e ", "http://foo:-80/", "http://f:4294967377/c",
                           "http://f:18446744073709551697/c", "http://[1::2]:3:4", "sc://:12/"}) {
    expect_fails(text);
  }
}

TEST(PageAddress, UserNamesAsTheEngineWritesThem) {
  const AddressCase cases[] = {
      {"https://test:@test", {"https", "test", "", "test", "", "/", "", ""}},
      {"https://:@test", {"https", "", "", "test", "", "/", "", ""}},
      {"http://&a:foo(b]c@d:2/", {"http", "&a", "foo(b%5Dc", "d", "2", "/", "", ""}},
      {"http://::@c@d:2", {"http", "", "%3A%40c", "d", "2", "/", "", ""}},
      {"http://foo.com:b@d/", {"http", "foo.com", "b", "d", "", "/", "", ""}},
      {"https://@test@test@example:800/",
       {"https", "%40test%40test", "", "example", "800", "/", "", ""}},
      {"https://@@@example", {"https", "%40%40", "", "example", "", "/", "", ""}},
      {"http://`{}:`{}@h/`{}?`{}",
       {"http", "%60%7B%7D", "%60%7B%7D", "h", "", "/%60%7B%7D", "`{}", ""}},
      {"http://%25DOMAIN:foobar@foodomain.com/",
       {"http", "%25DOMAIN", "foobar", "foodomain.com", "", "/", "", ""}},
      {"http:a:b@www.example.com", {"http", "a", "b", "www.example.com", "", "/", "", ""}},
      {"http://foo:\xF0\x9F\x92\xA9@example.com/bar",
       {"http", "foo", "%F0%9F%92%A9", "example.com", "", "/bar", "", ""}},
      {"wss:// !\"$%&'()*+,-.;<=>@[]^_`{|}~@host/",
       {"wss", "%20!%22$%&'()*+,-.%3B%3C%3D%3E%40%5B%5D%5E_%60%7B%7C%7D~", "", "host", "", "/", "",
        ""}},
      // "\" ends the authority: the host is what precedes it.
      {"http:\\\\a\\b:c\\d@foo.com\\", {"http", "", "", "a", "", "/b:c/d@foo.com/", "", ""}},
      {"https://evil.example\\@play.example/play/",
       {"https", "", "", "evil.example", "", "/@play.example/play/", "", ""}},
  };
  for (const auto& c : cases) expect_parses(c);
  for (const char* text :
       {"http://user:pass@/", "http://user@/www.example.com", "http://@/www.example.com",
        "http:@:www.example.com", "http://a:b@/www.example.com", "sc://@/", "sc://te@s:t@/"}) {
    expect_fails(text);
  }
}

TEST(PageAddress, HostsAsTheEngineWritesThem) {
  const AddressCase cases[] = {
      {"http://ExAmPlE.CoM", {"http", "", "", "example.com", "", "/", "", ""}},
      {"https://PLAY.Talmire.EXAMPLE/play/",
       {"https", "", "", "play.talmire.example", "", "/play/", "", ""}},
      {"http://example\t.\norg", {"http", "", "", "example.org", "", "/", "", ""}},
      {"http://./", {"http", "", "", ".", "", "/", "", ""}},
      {"http://!\"$&'()*+,-.;=_`{}~/", {"http", "", "", "!\"$&'()*+,-.;=_`{}~", "", "/", "", ""}},
      {"sc://H%4fSt/path", {"sc", "", "", "H%4fSt", "", "/path", "", ""}},
      {"sc://\xC3\xB1.test/", {"sc", "", "", "%C3%B1.test", "", "/", "", ""}},
      // IPv4, in every form the standard reads.
      {"http://192.0x00A80001", {"http", "", "", "192.168.0.1", "", "/", "", ""}},
      {"http://%30%78%63%30%2e%30%32%35%30.01", {"http", "", "", "192.168.0.1", "", "/", "", ""}},
      {"http://192.168.257", {"http", "", "", "192.168.1.1", "", "/", "", ""}},
      {"http://1.2.3.4./", {"http", "", "", "1.2.3.4", "", "/", "", ""}},
      {"http://999999999.", {"http", "", "", "59.154.201.255", "", "/", "", ""}},
      {"http://0xffffffff", {"http", "", "", "255.255.255.255", "", "/", "", ""}},
      {"https://0x.0x.0", {"https", "", "", "0.0.0.0", "", "/", "", ""}},
      {"https://127.1:8443/play/", {"https", "", "", "127.0.0.1", "8443", "/play/", "", ""}},
      {"http://192.168.257.com", {"http", "", "", "192.168.257.com", "", "/", "", ""}},
      {"http://0x7f.0.0.0x7g", {"http", "", "", "0x7f.0.0.0x7g", "", "/", "", ""}},
      {"http://foo.09..", {"http", "", "", "foo.09..", "", "/", "", ""}},
      // IPv6, canonical.
      {"http://[1:0::]", {"http", "", "", "[1::]", "", "/", "", ""}},
      {"http://[::127.0.0.1]", {"http", "", "", "[::7f00:1]", "", "/", "", ""}},
      {"http://[0:0:0:0:0:0:13.1.68.3]", {"http", "", "", "[::d01:4403]", "", "/", "", ""}},
      {"http://[0:1:0:1:0:1:0:1]", {"http", "", "", "[0:1:0:1:0:1:0:1]", "", "/", "", ""}},
      {"https://[0:0:0:0:0:0:0:1]:8443/play/",
       {"https", "", "", "[::1]", "8443", "/play/", "", ""}},
      {"https://[::]/", {"https", "", "", "[::]", "", "/", "", ""}},
      {"non-special://[1:2:0:0:5:0:0:0]/",
       {"non-special", "", "", "[1:2:0:0:5::]", "", "/", "", ""}},
      {"https://[2001:DB8::A]/", {"https", "", "", "[2001:db8::a]", "", "/", "", ""}},
      // IDN: in the ASCII form an engine writes, kept in lower case.
      {"https://xn--fa-hia.example/", {"https", "", "", "xn--fa-hia.example", "", "/", "", ""}},
      {"https://XN--N3H/", {"https", "", "", "xn--n3h", "", "/", "", ""}},
      {"http://xn--6qqa088eba/", {"http", "", "", "xn--6qqa088eba", "", "/", "", ""}},
  };
  for (const auto& c : cases) expect_parses(c);
  for (const char* text :
       {"http://example example.com", "http://Goo%20 goo%7C|.com", "http://[]", "http://[:]",
        "http://a\x01"
        "b/",
        "http://a%b/", "http://a<b", "http://a^b", "http://a|b/", "http://ho%00st/",
        "http://ho%25st/", "http://ho%2Fst/", "http://ho%40st/", "http://ho%7Cst/", "http://%25",
        "http://192.168.0.257", "http://10000000000", "http://4294967296", "http://0xffffffff1",
        "http://256.256.256.256", "https://0x100000000/test", "http://1.2.3.4.5",
        "http://0..0x300/", "http://1.2.3.08", "http://09.2.3.4", "http://foo.1.2.3.4",
        "http://foo.09", "http://foo.0x", "http://0999999999999999999/",
        "http://[0:1:2:3:4:5:6:7:8]", "https://[0::0::0]", "https://[0:.0]", "https://[0:0:]",
        "https://[0:1.00.0.0.0]", "https://[0:1.290.0.0.0]", "https://[0:1.23.23]",
        "http://[::127.0.0.0.1]", "http://[::1.2.3.]", "http://[www.google.com]/", "http://2001::1",
        "http://2001::1]", "non-special://[:80/", "sc://a b/", "sc://a<b", "sc://a[b/",
        "sc://a\\b/", "sc://a|b/", "http://?", "http://#",
        // IDN written in Unicode: the engine never writes hosts this way.
        "https://fa\xC3\x9F.ExAmPlE/", "http://\xE4\xBD\xA0\xE5\xA5\xBD", "https://%e2%98%83",
        "https://example.com%80/", "http://\xEF\xBC\xA7\xEF\xBD\x8F.com"}) {
    expect_fails(text);
  }
}

TEST(PageAddress, UnparseableTextFails) {
  for (const char* text :
       {"", "/play/", "play.example/play/", "https://play example/", "https://play.example:99999/",
        "https://play.example:12ab/", "https://[::1/", "://x", "#", "?", "a", "1http://x/",
        "file:///home/user/game.html", "FILE://localhost/etc/passwd"}) {
    expect_fails(text);
  }
}

}  // namespace
}  // namespace talmire::shell::url
