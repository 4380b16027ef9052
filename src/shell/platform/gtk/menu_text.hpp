#pragma once
// Turning the menu model's labels and key equivalents into GTK's forms.
//
// Key equivalents are written for a keyboard with Command and Option keys.
// On this platform:
//   Command -> Ctrl, Option -> Alt, Shift -> Shift,
//   Control -> Super (the one modifier left; Ctrl is taken by Command).
// Toggle Full Screen also answers to F11, the desktop's usual key for it.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/error.hpp"
#include "shell/menu/menu_model.hpp"

namespace talmire::shell::gtk {

// "&" marks a mnemonic in the model, "_" does in GTK: "C&lose" -> "C_lose",
// "&&" -> "&", and a literal "_" is doubled.
[[nodiscard]] std::string gtk_label(std::string_view model_label);

// The GTK accelerator for a key equivalent, e.g. "<Control><Shift>z".
// Fails for an empty key or one GTK cannot parse.
[[nodiscard]] std::expected<std::string, Error> gtk_accelerator(const menu::KeyEquivalent& key);

// Every accelerator of one item: its own key equivalent (if any) plus the
// platform's customary extra keys for the action.
[[nodiscard]] std::expected<std::vector<std::string>, Error> gtk_accelerators(
    const menu::ActionItem& item);

}  // namespace talmire::shell::gtk
