#include "shell/platform/gtk/web_view/hidden_page_pace.hpp"

#include <string>
#include <string_view>

#include "shell/platform/gtk/web_view/engine_features.hpp"

namespace talmire::shell::gtk {

std::expected<void, Error> keep_pace_while_hidden(WebKitSettings* settings) {
  std::string missing;
  // The engine's names for what it does to a hidden page.
  for (const std::string_view name :
       {"HiddenPageDOMTimerThrottling", "HiddenPageCSSAnimationSuspension"}) {
    if (!turn_off_feature(settings, name))
      missing += (missing.empty() ? "" : ", ") + std::string(name);
  }
  if (!missing.empty()) return std::unexpected(Error{"the engine has no switch named " + missing});
  return {};
}

}  // namespace talmire::shell::gtk
