// The reasons a call beyond a limit fails with name that limit's constant.

#include "shell/ipc/call_limits.hpp"

#include <gtest/gtest.h>

#include <string>

namespace talmire::shell::ipc {
namespace {

TEST(CallLimits, EachReasonNamesItsLimit) {
  struct Case {
    const char* reason;
    const char* field;
    std::size_t limit;
  };
  const Case cases[] = {
      {kNameTooLong, "name", kMaxNameBytes},
      {kAddressTooLong, "document address", kMaxDocumentUrlBytes},
      {kPayloadTooLarge, "payload", kMaxPayloadBytes},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(c.reason), std::string("Call too large: its ") + c.field + " exceeds " +
                                         std::string(FixedText<16>().append_bytes(c.limit).view()));
  }
  EXPECT_STREQ(kPayloadTooLarge, "Call too large: its payload exceeds 1 MiB");
}

}  // namespace
}  // namespace talmire::shell::ipc
