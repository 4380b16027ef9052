#pragma once
// Owning handles for GLib-family objects, so that every reference we take is
// released on every path. The backend, the page bridge and the web extension
// all use these.

#include <glib-object.h>

#include <memory>

namespace talmire::shell::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const noexcept {
    if (object != nullptr) g_object_unref(object);
  }
};
// One strong reference to a GObject (or a subclass).
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already owns (e.g. from a *_new call).
template <typename T>
[[nodiscard]] GObjectPtr<T> adopt(T* object) noexcept {
  return GObjectPtr<T>(object);
}
// Adds a reference of our own (nullptr stays empty).
template <typename T>
[[nodiscard]] GObjectPtr<T> retain(T* object) noexcept {
  if (object != nullptr) g_object_ref(object);
  return GObjectPtr<T>(object);
}

struct GFree {
  void operator()(gpointer memory) const noexcept { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
  void operator()(GError* error) const noexcept {
    if (error != nullptr) g_error_free(error);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GBytesUnref {
  void operator()(GBytes* bytes) const noexcept {
    if (bytes != nullptr) g_bytes_unref(bytes);
  }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GVariantUnref {
  void operator()(GVariant* variant) const noexcept {
    if (variant != nullptr) g_variant_unref(variant);
  }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// Collects a GError out-parameter: `GErrorSlot e; f(..., e.out()); if (e) ...`.
class GErrorSlot {
 public:
  [[nodiscard]] GError** out() noexcept { return &raw_; }
  [[nodiscard]] explicit operator bool() const noexcept { return raw_ != nullptr; }
  [[nodiscard]] const char* message() const noexcept {
    return raw_ != nullptr && raw_->message != nullptr ? raw_->message : "unknown error";
  }
  GErrorSlot() = default;
  GErrorSlot(const GErrorSlot&) = delete;
  GErrorSlot& operator=(const GErrorSlot&) = delete;
  ~GErrorSlot() {
    if (raw_ != nullptr) g_error_free(raw_);
  }

 private:
  GError* raw_ = nullptr;
};

// A weak reference to a GObject that clears itself; it does not keep the
// object alive.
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

}  // namespace talmire::shell::gtk
