#include "shell/platform/gtk/signal.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "object_leaks.hpp"
#include "shell/platform/gtk/glib_ptr.hpp"

namespace talmire::shell::gtk {
namespace {

void throwing_handler(GSimpleAction* /*action*/, GVariant* /*parameter*/, gpointer data) {
  ++*static_cast<int*>(data);
  throw std::runtime_error("handler failed");
}

using SignalGuard = test_support::GObjectTest;

TEST_F(SignalGuard, AHandlerThatThrowsDoesNotEndTheProcessAndGetsItsOwnData) {
  const GObjectPtr<GSimpleAction> action(
      test_support::watched(g_simple_action_new("probe", nullptr)));
  int calls = 0;
  const gulong id = connect_signal(action.get(), "activate", throwing_handler, &calls);
  EXPECT_NE(id, 0U);
  g_action_activate(G_ACTION(action.get()), nullptr);
  g_action_activate(G_ACTION(action.get()), nullptr);
  EXPECT_EQ(calls, 2);
  g_signal_handler_disconnect(action.get(), id);
  g_action_activate(G_ACTION(action.get()), nullptr);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace talmire::shell::gtk
