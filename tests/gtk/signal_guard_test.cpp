#include "shell/platform/gtk/glib/signal.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "shell/platform/gtk/glib/glib_ptr.hpp"
#include "support/object_leaks.hpp"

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
  const gulong id = connect_signal<throwing_handler>(action.get(), "activate", &calls);
  EXPECT_NE(id, 0U);
  g_action_activate(G_ACTION(action.get()), nullptr);
  g_action_activate(G_ACTION(action.get()), nullptr);
  EXPECT_EQ(calls, 2);
  g_signal_handler_disconnect(action.get(), id);
  g_action_activate(G_ACTION(action.get()), nullptr);
  EXPECT_EQ(calls, 2);
}

void counting_handler(GSimpleAction* /*action*/, GVariant* /*parameter*/, gpointer data) {
  ++*static_cast<int*>(data);
}

// The owners disconnect their handlers by their own pointer when they go;
// that finds every handler connected with it, and only those.
TEST_F(SignalGuard, HandlersAreFoundByTheCallersData) {
  const GObjectPtr<GSimpleAction> action(
      test_support::watched(g_simple_action_new("probe", nullptr)));
  int mine = 0;
  int other = 0;
  connect_signal<counting_handler>(action.get(), "activate", &mine);
  connect_signal<counting_handler>(action.get(), "activate", &mine);
  connect_signal<counting_handler>(action.get(), "activate", &other);
  EXPECT_EQ(g_signal_handlers_disconnect_by_data(action.get(), &mine), 2U);
  g_action_activate(G_ACTION(action.get()), nullptr);
  EXPECT_EQ(mine, 0);
  EXPECT_EQ(other, 1);
}

}  // namespace
}  // namespace talmire::shell::gtk
