#pragma once
// A check that the GObjects a test makes (or is handed by the code under
// test) are gone when the test ends. Each watched object gets a weak
// reference; every one still alive when the check ends fails the test,
// named by its type.

#include <glib-object.h>
#include <gtest/gtest.h>

#include <vector>

namespace talmire::test_support {

class ObjectLeakCheck {
 public:
  ObjectLeakCheck() = default;
  ObjectLeakCheck(const ObjectLeakCheck&) = delete;
  ObjectLeakCheck& operator=(const ObjectLeakCheck&) = delete;
  // Fails the current test once for each watched object still alive.
  ~ObjectLeakCheck();

  void watch(gpointer object);
  [[nodiscard]] std::size_t alive() const noexcept { return alive_.size(); }

 private:
  static void on_finalized(gpointer self, GObject* object);

  std::vector<GObject*> alive_;
};

// The fixture of the GTK tests: the objects given to watched() while a test
// runs must be released by its end (the fixture's own members included:
// the check runs after they are destroyed).
class GObjectTest : public ::testing::Test {
 protected:
  GObjectTest();
  GObjectTest(const GObjectTest&) = delete;
  GObjectTest& operator=(const GObjectTest&) = delete;
  ~GObjectTest() override;

 private:
  ObjectLeakCheck check_;
  ObjectLeakCheck* outer_;
};

// Watches `object` with the running test's check and hands it back, so that
// it can wrap a call that makes one: `GObjectPtr<T> p(watched(t_new()))`.
void watch_object(gpointer object);
template <typename T>
T* watched(T* object) {
  watch_object(object);
  return object;
}

}  // namespace talmire::test_support
