// The leak check itself: an object kept past the end fails the test with
// its type named; objects released in time, and their types, do not.

#include "support/object_leaks.hpp"

#include <gio/gio.h>
#include <gtest/gtest-spi.h>

#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::test_support {
namespace {

using shell::gtk::GObjectPtr;

TEST(ObjectLeakCheck, AnObjectStillAliveFailsTheTestByItsType) {
  GObject* kept = nullptr;
  EXPECT_NONFATAL_FAILURE(
      {
        ObjectLeakCheck check;
        auto* action = g_simple_action_new("kept", nullptr);
        check.watch(action);
        kept = G_OBJECT(action);
        const GObjectPtr<GMenu> released(g_menu_new());
        check.watch(released.get());
        EXPECT_EQ(check.alive(), 2U);
      },
      "a GSimpleAction is still alive at the end of the test");
  ASSERT_NE(kept, nullptr);
  g_object_unref(kept);
}

TEST(ObjectLeakCheck, ObjectsReleasedInTimePass) {
  ObjectLeakCheck check;
  {
    const GObjectPtr<GSimpleAction> action(g_simple_action_new("released", nullptr));
    check.watch(action.get());
    check.watch(action.get());  // once is enough
    EXPECT_EQ(check.alive(), 1U);
  }
  EXPECT_EQ(check.alive(), 0U);
}

class WatchedByTheFixture : public GObjectTest {
 protected:
  // Released by the time the fixture's check runs.
  GObjectPtr<GMenu> member_{watched(g_menu_new())};
};

TEST_F(WatchedByTheFixture, MembersAreReleasedBeforeTheCheck) {
  const GObjectPtr<GSimpleAction> action(watched(g_simple_action_new("local", nullptr)));
  EXPECT_TRUE(member_);
}

}  // namespace
}  // namespace talmire::test_support
