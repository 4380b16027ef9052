/*
 * Checks which version texts parse_semver takes and which it refuses. Accepted texts are compared
 * field by field and then written back by to_string, which must give the same text.
 */
#include <gtest/gtest.h>

#include "shell/context/semver.hpp"

namespace talmire::shell::context {
namespace {

TEST(SemVer, Parses) {
  struct Case {
    const char* text;
    SemVer version;
  };
  const Case cases[] = {
      {"0.3.0", {0, 3, 0, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
      {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
      {"1.0.0+build.007", {1, 0, 0, "", "build.007"}},
      {"1.0.0-rc-1+exp.sha.5114f85", {1, 0, 0, "rc-1", "exp.sha.5114f85"}},
      {"18446744073709551615.0.0", {18446744073709551615u, 0, 0, "", ""}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_semver(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(*parsed, c.version) << c.text;
    // The round trip keeps details such as the zeros in "build.007"; a leading zero is refused in
    // a pre-release number like "01", not in build data.
    EXPECT_EQ(to_string(*parsed), c.text);
  }
}

TEST(SemVer, Rejects) {
  // The large number is 2^64, one more than the largest accepted above.
  for (const char* text : {"", "0.3", "0.3.0.1", "v0.3.0", "00.3.0", "0.03.0", "0.3.00", "0.3.0-",
                           "0.3.0+", "0.3.0-01", "0.3.0-a..b", "0.3.0-a_b", " 0.3.0", "0.3.0 ",
                           "1.-1.0", "0.+3.0", "18446744073709551616.0.0", "0..0"}) {
    EXPECT_FALSE(parse_semver(text)) << text;
  }
}

}  // namespace
}  // namespace talmire::shell::context
