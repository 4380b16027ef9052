// The compiled-in configuration and the context the program builds from it.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/url/parse.hpp>
#include <string>

#include "shell/acl/access_table.hpp"
#include "shell/context/semver.hpp"
#include "support/compiled_context.hpp"
#include "talmire/build_settings.hpp"

namespace talmire {
namespace {

using test_support::compiled_config_json;
using test_support::compiled_context;

std::string start_address() {
  return "https://" + std::string(build_settings::kGameHost) +
         "/play/?client=desktop&client_version=0.3.0&model_pack=1";
}

TEST(CompiledConfig, Identity) {
  const auto context = compiled_context();
  const auto& config = context.config;
  EXPECT_EQ(config.product_name, "TALMIRE");
  EXPECT_EQ(config.version, "0.3.0");
  EXPECT_FALSE(config.main_binary_name);
  EXPECT_FALSE(config.schema);

  // Three lower-case labels joined by dots, 18 characters.
  const auto& id = config.identifier;
  EXPECT_EQ(id.size(), 18u);
  EXPECT_EQ(std::count(id.begin(), id.end(), '.'), 2);
  EXPECT_FALSE(id.starts_with('.') || id.ends_with('.') || id.find("..") != std::string::npos);
  EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }));
}

TEST(CompiledConfig, PackageInformation) {
  const auto info = compiled_context().package_info;
  EXPECT_EQ(info.name, "TALMIRE");
  EXPECT_EQ(info.version,
            (shell::SemVer{.major = 0, .minor = 3, .patch = 0, .pre = "", .build = ""}));
  EXPECT_TRUE(info.authors.empty());
  EXPECT_EQ(info.description, "TALMIRE desktop client");
  EXPECT_EQ(info.package_name, "talmire-client");
}

// The configuration's version, the package information's version and the
// client_version of the start address are one and the same.
TEST(CompiledConfig, TheThreePlacesOfTheVersionAgree) {
  const auto context = compiled_context();
  ASSERT_EQ(context.config.windows.size(), 1u);
  const auto url = boost::urls::parse_absolute_uri(context.config.windows[0].url);
  ASSERT_TRUE(url);
  const auto param = url->params().find("client_version");
  ASSERT_NE(param, url->params().end());
  const std::string in_address = (*param).value;

  EXPECT_EQ(context.config.version, "0.3.0");
  EXPECT_EQ(shell::context::to_string(context.package_info.version), context.config.version);
  EXPECT_EQ(in_address, context.config.version);
}

TEST(CompiledConfig, StartAddress) {
  const auto context = compiled_context();
  const auto& window = context.config.windows.at(0);
  EXPECT_EQ(window.url, start_address());
  const auto url = boost::urls::parse_absolute_uri(window.url);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->encoded_path(), "/play/");
  EXPECT_EQ(url->encoded_query(), "client=desktop&client_version=0.3.0&model_pack=1");
  EXPECT_FALSE(url->has_fragment());
  EXPECT_FALSE(url->has_userinfo());
}

TEST(CompiledConfig, WindowSettings) {
  const auto context = compiled_context();
  ASSERT_EQ(context.config.windows.size(), 1u);
  const auto& w = context.config.windows[0];
  // The seven settings that differ from the defaults.
  EXPECT_EQ(w.title, "TALMIRE");
  EXPECT_EQ(w.width, 1440);
  EXPECT_EQ(w.height, 960);
  EXPECT_EQ(w.min_width, 1024);
  EXPECT_EQ(w.min_height, 720);
  EXPECT_EQ(w.devtools, false);
  // Those that keep the default and shape the window.
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_FALSE(w.center);
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
  EXPECT_FALSE(w.fullscreen || w.maximized);
  EXPECT_TRUE(w.focus && w.focusable && w.visible && w.decorations && w.shadow);
  EXPECT_FALSE(w.transparent || w.always_on_top || w.always_on_bottom ||
               w.visible_on_all_workspaces || w.content_protected || w.skip_taskbar);
  EXPECT_FALSE(w.accept_first_mouse);
  EXPECT_FALSE(w.theme);
  EXPECT_EQ(w.title_bar_style, "Visible");
  EXPECT_TRUE(w.drag_drop_enabled);
  EXPECT_FALSE(w.javascript_disabled || w.incognito || w.zoom_hotkeys_enabled);
  EXPECT_TRUE(w.allow_link_preview && w.general_autofill_enabled);
  EXPECT_FALSE(w.limit_navigations_to_app_bound_domains);
  // Not set.
  EXPECT_FALSE(w.user_agent || w.x || w.y || w.max_width || w.max_height || w.prevent_overflow ||
               w.window_classname || w.traffic_light_position || w.tabbing_identifier ||
               w.additional_browser_args || w.window_effects || w.parent || w.proxy_url ||
               w.background_color || w.background_throttling || w.data_directory ||
               w.data_store_identifier || w.activity_name || w.created_by_activity_name ||
               w.requested_by_scene_identifier);
  EXPECT_FALSE(w.no_redirection_bitmap || w.hidden_title || w.browser_extensions_enabled ||
               w.use_https_scheme || w.disable_input_accessory_view);
  EXPECT_EQ(w.scroll_bar_style, "Default");
}

// Every one of the window's 63 settings is written out in the entry.
TEST(CompiledConfig, WindowEntryNamesAllSettings) {
  const auto config = compiled_config_json();
  EXPECT_EQ(config["app"]["windows"].size(), 1u);
  EXPECT_EQ(config["app"]["windows"][0].size(), 63u);
}

TEST(CompiledConfig, Sections) {
  const auto config = compiled_context().config;
  EXPECT_TRUE(config.with_global_script_library);
  EXPECT_FALSE(config.macos_private_api);
  EXPECT_FALSE(config.register_linux_app_id);
  EXPECT_FALSE(config.tray_icon);
  EXPECT_FALSE(config.directories);

  const auto& security = config.security;
  EXPECT_FALSE(security.csp);
  EXPECT_FALSE(security.dev_csp);
  EXPECT_FALSE(security.freeze_prototype);
  EXPECT_FALSE(security.keep_local_page_policies);
  EXPECT_FALSE(security.asset_protocol.enable);
  EXPECT_TRUE(security.asset_protocol.scope.empty());
  EXPECT_EQ(security.pattern, "brownfield");
  EXPECT_FALSE(security.headers);
  const auto capability = nlohmann::json{
      {"identifier", "quit-game"},
      {"description", ""},
      {"remote", {{"urls", {"https://" + std::string(build_settings::kGameHost) + "/play/"}}}},
      {"local", false},
      {"windows", nlohmann::json::array()},
      {"webviews", {"main"}},
      {"permissions", {"core:app:allow-exit", "allow-model-pack-index", "allow-model-pack-read"}}};
  EXPECT_EQ(security.capabilities, nlohmann::json::array({capability}));

  const auto& packaging = config.packaging;
  EXPECT_EQ(packaging.icons,
            (std::vector<std::string>{"icons/icon.ico", "icons/icon.icns", "icons/128x128.png"}));
  EXPECT_FALSE(packaging.publisher || packaging.homepage || packaging.copyright ||
               packaging.license || packaging.license_file || packaging.category ||
               packaging.short_description || packaging.long_description);
  EXPECT_TRUE(packaging.resources.empty() && packaging.file_associations.empty() &&
              packaging.external_binaries.empty());

  const auto& build = config.build;
  EXPECT_FALSE(build.dev_address || build.frontend || build.before_dev_command ||
               build.before_build_command || build.before_package_command || build.features);
  EXPECT_TRUE(build.watch_folders.empty());
  EXPECT_TRUE(config.plugins.is_object() && config.plugins.empty());
}

TEST(CompiledContext, Fields) {
  const auto context = compiled_context();
  EXPECT_TRUE(context.local_assets.empty());
  EXPECT_FALSE(context.app_icon);
  ASSERT_NE(context.access_table, nullptr);
  EXPECT_EQ(context.access_table->allowed().size(), 3u);
  EXPECT_TRUE(context.access_table->denied().empty());

  // One page script: the library with this start's key in it.
  EXPECT_EQ(context.invoke_key.size(), 64u);
  ASSERT_EQ(context.page_scripts.size(), 1u);
  EXPECT_NE(context.page_scripts[0].find(context.invoke_key), std::string::npos);
}

TEST(CompiledContext, EachBuildHasAFreshKey) {
  EXPECT_NE(compiled_context().invoke_key, compiled_context().invoke_key);
}

TEST(CompiledContext, DefaultWindowIconIsAnOpaque128PixelBitmap) {
  const auto icon = compiled_context().default_window_icon;
  EXPECT_EQ(icon.width, 128u);
  EXPECT_EQ(icon.height, 128u);
  ASSERT_EQ(icon.rgba.size(), 65536u);
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) {
    ASSERT_EQ(icon.rgba[i], 255) << "pixel " << i / 4;
  }
  // Artwork, not a flat fill.
  EXPECT_FALSE(std::equal(icon.rgba.begin() + 4, icon.rgba.end(), icon.rgba.begin()));
}

}  // namespace
}  // namespace talmire
