#pragma once
// Byte arrays ("ay") in the bridge's messages, both ways. Both processes
// use these, so texts travel with their length and unpack the same way.

#include <glib.h>

#include <cstddef>
#include <span>
#include <string_view>

namespace talmire::shell::gtk::wire {

// A new floating "ay" holding a copy of `bytes`.
inline GVariant* byte_array(std::span<const std::byte> bytes) {
  // GLib wants a non-null pointer even for no elements.
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE,
                                   bytes.empty() ? "" : static_cast<const void*>(bytes.data()),
                                   bytes.size(), 1);
}
inline GVariant* byte_array(std::string_view text) {
  return byte_array(std::as_bytes(std::span(text.data(), text.size())));
}

// The bytes of an "ay", borrowed from `array`; empty when it holds none.
inline std::span<const std::byte> bytes_of(GVariant* array) {
  gsize size = 0;
  const void* data = g_variant_get_fixed_array(array, &size, 1);
  if (data == nullptr || size == 0) return {};
  return {static_cast<const std::byte*>(data), size};
}

}  // namespace talmire::shell::gtk::wire
