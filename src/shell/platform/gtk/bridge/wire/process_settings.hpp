#pragma once
// What the UI process tells every web process as it starts, before it loads
// anything: the extension's initialization data. One setting today, whether
// the pages of this client get shared memory (the engine's switch for it is
// one per process; see web_view/isolation_gate.hpp for what keeps the pages
// without isolation out).

#include <glib.h>

#include <optional>

namespace talmire::shell::gtk::wire {

struct ProcessSettings {
  bool shared_memory = false;
  bool operator==(const ProcessSettings&) const = default;
};

// A new floating variant of type kProcessSettingsType.
[[nodiscard]] GVariant* encode_process_settings(const ProcessSettings& settings);

// nullopt when `data` is missing or not of that type; the web process then
// turns nothing on.
[[nodiscard]] std::optional<ProcessSettings> decode_process_settings(GVariant* data) noexcept;

// (shared memory)
inline constexpr const char* kProcessSettingsType = "(b)";

}  // namespace talmire::shell::gtk::wire
