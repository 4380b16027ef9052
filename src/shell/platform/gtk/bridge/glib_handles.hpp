#pragma once
// Owning handles for the GLib objects the page bridge holds.

#include <glib-object.h>

#include <memory>

namespace talmire::shell::gtk::bridge {

struct GObjectUnref {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference to `object` (nullptr stays empty).
template <typename T>
GObjectPtr<T> ref_object(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

struct GVariantUnref {
  void operator()(GVariant* variant) const noexcept { g_variant_unref(variant); }
};
using VariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

struct GFree {
  void operator()(gpointer data) const noexcept { g_free(data); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

struct GErrorFree {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

// A weak reference that clears itself.
template <typename T>
class WeakRef {
 public:
  explicit WeakRef(T* object) : ref_(std::make_unique<GWeakRef>()) {
    g_weak_ref_init(ref_.get(), object);
  }
  WeakRef(WeakRef&&) noexcept = default;
  WeakRef& operator=(WeakRef&&) noexcept = default;
  WeakRef(const WeakRef&) = delete;
  WeakRef& operator=(const WeakRef&) = delete;
  ~WeakRef() {
    if (ref_) g_weak_ref_clear(ref_.get());
  }
  // A strong reference, or empty once the object is gone.
  [[nodiscard]] GObjectPtr<T> get() const {
    return GObjectPtr<T>(static_cast<T*>(g_weak_ref_get(ref_.get())));
  }

 private:
  std::unique_ptr<GWeakRef> ref_;
};

}  // namespace talmire::shell::gtk::bridge
