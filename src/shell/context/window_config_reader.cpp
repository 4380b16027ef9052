#include "shell/context/window_config_reader.hpp"

#include "shell/context/json_reader.hpp"
#include "shell/context/window_url.hpp"

namespace talmire::shell::context {

std::expected<WindowConfig, Error> read_window_config(const nlohmann::json& value,
                                                      const std::string& path) {
  WindowConfig window;
  ObjectReader in(value, path);
  std::string url = "index.html";

  in.optional("label", window.label);
  in.optional("create", window.create);
  in.optional("url", url);
  in.optional("title", window.title);
  in.optional("width", window.width);
  in.optional("height", window.height);
  in.optional("minWidth", window.min_width);
  in.optional("minHeight", window.min_height);
  in.optional("maxWidth", window.max_width);
  in.optional("maxHeight", window.max_height);
  in.optional("x", window.x);
  in.optional("y", window.y);
  in.optional("center", window.center);
  in.optional("preventOverflow", window.prevent_overflow);
  in.optional("resizable", window.resizable);
  in.optional("maximizable", window.maximizable);
  in.optional("minimizable", window.minimizable);
  in.optional("closable", window.closable);
  in.optional("fullscreen", window.fullscreen);
  in.optional("maximized", window.maximized);
  in.optional("focus", window.focus);
  in.optional("focusable", window.focusable);
  in.optional("visible", window.visible);
  in.optional("decorations", window.decorations);
  in.optional("shadow", window.shadow);
  in.optional("transparent", window.transparent);
  in.optional("alwaysOnTop", window.always_on_top);
  in.optional("alwaysOnBottom", window.always_on_bottom);
  in.optional("visibleOnAllWorkspaces", window.visible_on_all_workspaces);
  in.optional("contentProtected", window.content_protected);
  in.optional("skipTaskbar", window.skip_taskbar);
  in.optional("acceptFirstMouse", window.accept_first_mouse);
  in.optional("theme", window.theme);
  in.one_of("theme", window.theme, {"Light", "Dark"});
  in.optional("titleBarStyle", window.title_bar_style);
  in.one_of("titleBarStyle", window.title_bar_style, {"Visible", "Transparent", "Overlay"});
  in.optional("hiddenTitle", window.hidden_title);
  in.optional("trafficLightPosition", window.traffic_light_position);
  in.optional("tabbingIdentifier", window.tabbing_identifier);
  in.optional("windowClassname", window.window_classname);
  in.optional("windowEffects", window.window_effects);
  in.optional("parent", window.parent);
  in.optional("backgroundColor", window.background_color);
  in.optional("noRedirectionBitmap", window.no_redirection_bitmap);
  in.optional("devtools", window.devtools);
  in.optional("userAgent", window.user_agent);
  in.optional("proxyUrl", window.proxy_url);
  in.optional("additionalBrowserArgs", window.additional_browser_args);
  in.optional("dragDropEnabled", window.drag_drop_enabled);
  in.optional("javascriptDisabled", window.javascript_disabled);
  in.optional("incognito", window.incognito);
  in.optional("zoomHotkeysEnabled", window.zoom_hotkeys_enabled);
  in.optional("allowLinkPreview", window.allow_link_preview);
  in.optional("generalAutofillEnabled", window.general_autofill_enabled);
  in.optional("limitNavigationsToAppBoundDomains", window.limit_navigations_to_app_bound_domains);
  in.optional("browserExtensionsEnabled", window.browser_extensions_enabled);
  in.optional("useHttpsScheme", window.use_https_scheme);
  in.optional("disableInputAccessoryView", window.disable_input_accessory_view);
  in.optional("scrollBarStyle", window.scroll_bar_style);
  in.one_of("scrollBarStyle", window.scroll_bar_style, {"Default", "FluentOverlay"});
  in.optional("backgroundThrottling", window.background_throttling);
  in.one_of("backgroundThrottling", window.background_throttling,
            {"disabled", "suspend", "throttle"});
  in.optional("dataDirectory", window.data_directory);
  in.optional("dataStoreIdentifier", window.data_store_identifier);
  in.optional("activityName", window.activity_name);
  in.optional("createdByActivityName", window.created_by_activity_name);
  in.optional("requestedBySceneIdentifier", window.requested_by_scene_identifier);

  if (auto done = in.finish(); !done) return std::unexpected(done.error());
  if (window.label.empty()) return std::unexpected(Error{path + ".label: must not be empty"});
  auto resolved = resolve_window_url(url);
  if (!resolved) return std::unexpected(Error{path + ".url: " + resolved.error().description});
  window.url = std::move(*resolved);
  return window;
}

}  // namespace talmire::shell::context
