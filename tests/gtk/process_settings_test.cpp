// The settings every web process gets as it starts: they reach it as they
// were given, and anything else turns nothing on there.

#include <gtest/gtest.h>

#include "shell/platform/gtk/bridge/wire/process_settings.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk {
namespace {

GVariantPtr sunk(GVariant* variant) { return GVariantPtr(g_variant_ref_sink(variant)); }

TEST(ProcessSettings, ReachTheWebProcessAsGiven) {
  for (const bool shared_memory : {false, true}) {
    const wire::ProcessSettings settings{.shared_memory = shared_memory};
    const auto data = sunk(wire::encode_process_settings(settings));
    EXPECT_EQ(wire::decode_process_settings(data.get()), settings);
  }
}

TEST(ProcessSettings, AnythingElseTurnsNothingOn) {
  EXPECT_EQ(wire::decode_process_settings(nullptr), std::nullopt);
  for (const char* text : {"true", "(true, true)", "('on',)", "(1,)"}) {
    SCOPED_TRACE(text);
    const auto data = GVariantPtr(g_variant_parse(nullptr, text, nullptr, nullptr, nullptr));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(wire::decode_process_settings(data.get()), std::nullopt);
  }
}

}  // namespace
}  // namespace talmire::shell::gtk
