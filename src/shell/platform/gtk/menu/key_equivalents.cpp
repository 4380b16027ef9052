#include "shell/platform/gtk/menu/key_equivalents.hpp"

#include <gtk/gtk.h>

namespace talmire::shell::gtk {
namespace {

constexpr std::string_view kFullScreenKey = "F11";

// The GTK accelerator for a key equivalent, e.g. "<Control><Shift>z".
// Fails for an empty key or one GTK cannot parse.
std::expected<std::string, Error> gtk_accelerator(const menu::KeyEquivalent& key) {
  if (key.key.empty()) return std::unexpected(Error{"menu key equivalent without a key"});
  std::string accel;
  if (key.control) accel += "<Super>";
  if (key.command) accel += "<Control>";
  if (key.option) accel += "<Alt>";
  if (key.shift) accel += "<Shift>";
  accel += key.key;
  guint keyval = 0;
  GdkModifierType mods{};
  if (!gtk_accelerator_parse(accel.c_str(), &keyval, &mods) || keyval == 0) {
    return std::unexpected(
        Error{"menu key equivalent '" + key.key + "' is not a key of this platform"});
  }
  return accel;
}

}  // namespace

std::expected<std::vector<std::string>, Error> gtk_accelerators(const menu::ActionItem& item) {
  std::vector<std::string> accels;
  if (item.key) {
    auto accel = gtk_accelerator(*item.key);
    if (!accel) return std::unexpected(accel.error());
    accels.push_back(std::move(*accel));
  }
  if (item.action == menu::StandardAction::ToggleFullScreen) accels.emplace_back(kFullScreenKey);
  return accels;
}

bool kept_from_page(std::string_view accelerator) noexcept { return accelerator == kFullScreenKey; }

}  // namespace talmire::shell::gtk
