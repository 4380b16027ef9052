/*
 * Turns one JSON window object into a WindowConfig, refusing anything the shell would otherwise
 * have to ignore. An ObjectReader copies the supported keys over the struct's defaults, then
 * checks the unsupported ones against a fixed table. Problems met on the way are held by the
 * reader and surface only at finish(), so the reads need no checks of their own. Rules on the
 * label and the start address follow once the object itself has passed.
 */
#include "shell/context/window_config_reader.hpp"

#include "shell/context/json_reader.hpp"
#include "shell/context/window_url.hpp"

namespace talmire::shell::context {
namespace {

// Window settings that no backend honours, with the only value accepted.
struct FixedSetting {
  std::string_view key;
  nlohmann::json default_value;
};

// Built on the first call and shared by later ones, so the JSON values are made once and the
// returned reference stays valid.
const std::vector<FixedSetting>& fixed_window_settings() {
  static const std::vector<FixedSetting> settings = {
      {"maxWidth", nullptr},
      {"maxHeight", nullptr},
      {"x", nullptr},
      {"y", nullptr},
      {"center", false},
      {"preventOverflow", nullptr},
      {"maximizable", true},
      {"minimizable", true},
      {"focus", true},
      {"focusable", true},
      {"shadow", true},
      {"transparent", false},
      {"alwaysOnTop", false},
      {"alwaysOnBottom", false},
      {"visibleOnAllWorkspaces", false},
      {"contentProtected", false},
      {"skipTaskbar", false},
      {"acceptFirstMouse", false},
      {"theme", nullptr},
      {"titleBarStyle", "Visible"},
      {"hiddenTitle", false},
      {"trafficLightPosition", nullptr},
      {"tabbingIdentifier", nullptr},
      {"windowClassname", nullptr},
      {"windowEffects", nullptr},
      {"parent", nullptr},
      {"backgroundColor", nullptr},
      {"noRedirectionBitmap", false},
      {"proxyUrl", nullptr},
      {"additionalBrowserArgs", nullptr},
      {"incognito", false},
      {"zoomHotkeysEnabled", false},
      {"allowLinkPreview", true},
      {"generalAutofillEnabled", true},
      {"limitNavigationsToAppBoundDomains", false},
      {"browserExtensionsEnabled", false},
      {"useHttpsScheme", false},
      {"disableInputAccessoryView", false},
      {"scrollBarStyle", "Default"},
      {"dataDirectory", nullptr},
      {"dataStoreIdentifier", nullptr},
      {"activityName", nullptr},
      {"createdByActivityName", nullptr},
      {"requestedBySceneIdentifier", nullptr},
  };
  return settings;
}

}  // namespace

std::expected<WindowConfig, Error> read_window_config(const nlohmann::json& value,
                                                      const std::string& path) {
  WindowConfig window;
  ObjectReader in(value, path);
  // Optional, so that an absent or null address can be told apart from one written as an empty
  // string.
  std::optional<std::string> url;
  std::optional<std::string> throttling;

  in.optional("label", window.label);
  in.optional("create", window.create);
  in.optional("url", url);
  in.optional("title", window.title);
  in.optional("width", window.width);
  in.optional("height", window.height);
  // Null is accepted here and leaves the limit unset, the same as omitting the key.
  in.optional("minWidth", window.min_width);
  in.optional("minHeight", window.min_height);
  in.optional("resizable", window.resizable);
  in.optional("closable", window.closable);
  in.optional("fullscreen", window.fullscreen);
  in.optional("maximized", window.maximized);
  in.optional("visible", window.visible);
  in.optional("decorations", window.decorations);
  in.optional("devtools", window.devtools);
  in.optional("userAgent", window.user_agent);
  in.optional("dragDropEnabled", window.drag_drop_enabled);
  in.optional("javascriptDisabled", window.javascript_disabled);
  // Null leaves the engine's own throttling; "throttle" and "suspend" ask
  // for more than this client can do to a hidden page.
  in.optional("backgroundThrottling", throttling);
  in.one_of("backgroundThrottling", throttling, {"disabled"});
  // A refused value such as "suspend" also gets here, but one_of() has by then recorded the
  // problem and finish() discards the window.
  if (throttling) window.background_throttling = BackgroundThrottling::Disabled;
  // Asking about each key also makes it known to the reader; a key missing from both the reads
  // above and the table is reported as unknown. So "center": false passes, while "center": true
  // fails.
  for (const auto& setting : fixed_window_settings()) {
    in.only_default(setting.key, setting.default_value);
  }

  // Has to follow the last read, since keys nobody has asked for by now count as errors.
  if (auto done = in.finish(); !done) return std::unexpected(done.error());
  // An omitted label keeps "main", so only an explicit "" fails here.
  if (window.label.empty()) return std::unexpected(Error{path + ".label: must not be empty"});
  // The default is a local page, which this client does not serve.
  if (!url) return std::unexpected(Error{path + ".url: missing; local pages are not served"});
  auto resolved = resolve_window_url(*url);
  // With path "app.windows[0]" the message starts "app.windows[0].url: ", followed by the
  // resolver's own reason.
  if (!resolved) return std::unexpected(Error{path + ".url: " + resolved.error().description});
  window.url = std::move(*resolved);
  return window;
}

}  // namespace talmire::shell::context
