/*
 * Carries ProcessSettings as a GVariant whose type string both functions share, so a new field
 * must go into that string and both of them.
 */
#include "shell/platform/gtk/bridge/wire/process_settings.hpp"

namespace talmire::shell::gtk::wire {

GVariant* encode_process_settings(const ProcessSettings& settings) {
  return g_variant_new(kProcessSettingsType, settings.shared_memory ? TRUE : FALSE);
}

std::optional<ProcessSettings> decode_process_settings(GVariant* data) noexcept {
  if (data == nullptr ||
      g_variant_is_of_type(data, G_VARIANT_TYPE(kProcessSettingsType)) == FALSE) {
    return std::nullopt;
  }
  // g_variant_get writes a whole gboolean, which is wider than a bool.
  gboolean shared_memory = FALSE;
  g_variant_get(data, kProcessSettingsType, &shared_memory);
  return ProcessSettings{.shared_memory = shared_memory != FALSE};
}

}  // namespace talmire::shell::gtk::wire
