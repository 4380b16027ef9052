#include "support/object_leaks.hpp"

#include <algorithm>

namespace talmire::test_support {
namespace {

ObjectLeakCheck* current_check = nullptr;

}  // namespace

ObjectLeakCheck::~ObjectLeakCheck() {
  for (GObject* object : alive_) {
    ADD_FAILURE() << "a " << G_OBJECT_TYPE_NAME(object) << " is still alive at the end of the test";
    g_object_weak_unref(object, &ObjectLeakCheck::on_finalized, this);
  }
}

void ObjectLeakCheck::watch(gpointer object) {
  if (!G_IS_OBJECT(object)) {
    ADD_FAILURE() << "only a GObject can be watched";
    return;
  }
  auto* gobject = G_OBJECT(object);
  if (std::ranges::find(alive_, gobject) != alive_.end()) return;
  alive_.push_back(gobject);
  g_object_weak_ref(gobject, &ObjectLeakCheck::on_finalized, this);
}

void ObjectLeakCheck::on_finalized(gpointer self, GObject* object) {
  std::erase(static_cast<ObjectLeakCheck*>(self)->alive_, object);
}

GObjectTest::GObjectTest() : outer_(current_check) { current_check = &check_; }

GObjectTest::~GObjectTest() { current_check = outer_; }

void watch_object(gpointer object) {
  if (current_check == nullptr) {
    ADD_FAILURE() << "watch_object outside a GObjectTest";
    return;
  }
  current_check->watch(object);
}

}  // namespace talmire::test_support
