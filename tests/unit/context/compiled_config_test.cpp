// The compiled-in configuration and the context the program builds from it.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/url/parse.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/acl/access_table.hpp"
#include "shell/context/semver.hpp"
#include "support/compiled_context.hpp"
#include "talmire/build_settings.hpp"

namespace talmire {
namespace {

using test_support::compiled_config_json;
using test_support::compiled_context;
using test_support::context_with_config;

// The host comes from the build settings, so the tests hold for whichever host was built in. The
// version is written out, so raising it means changing this line as well.
std::string start_address() {
  return "https://" + std::string(build_settings::kGameHost) +
         "/play/?client=desktop&client_version=0.3.0&model_pack=1";
}

TEST(CompiledConfig, Identity) {
  const auto context = compiled_context();
  const auto& config = context.config;
  EXPECT_EQ(config.product_name, "TALMIRE");
  EXPECT_EQ(config.version, "0.3.0");

  // Three lower-case labels joined by dots, 18 characters.
  const auto& id = config.identifier;
  EXPECT_EQ(id.size(), 18u);
  EXPECT_EQ(std::count(id.begin(), id.end(), '.'), 2);
  // With exactly two dots, none at either end and no two side by side, the text must split into
  // three labels that are not empty.
  EXPECT_FALSE(id.starts_with('.') || id.ends_with('.') || id.find("..") != std::string::npos);
  EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }));
}

TEST(CompiledConfig, PackageInformation) {
  const auto info = compiled_context().package_info;
  EXPECT_EQ(info.name, "TALMIRE");
  // Empty pre and build parts mean a plain release version: "0.3.0" with no suffix.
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
  // A missing parameter gives the end iterator, which must not be dereferenced on the next line.
  ASSERT_NE(param, url->params().end());
  // The value is copied into a string of its own, so it does not depend on the temporary parameter
  // object.
  const std::string in_address = (*param).value;

  // One of the three is compared with a literal; otherwise they could all agree on a wrong
  // version.
  EXPECT_EQ(context.config.version, "0.3.0");
  EXPECT_EQ(shell::context::to_string(context.package_info.version), context.config.version);
  EXPECT_EQ(in_address, context.config.version);
}

TEST(CompiledConfig, StartAddress) {
  const auto context = compiled_context();
  const auto& window = context.config.windows.at(0);
  // The whole address is compared first; the checks on its parts then show which piece is wrong
  // when it differs.
  EXPECT_EQ(window.url, start_address());
  const auto url = boost::urls::parse_absolute_uri(window.url);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->encoded_path(), "/play/");
  EXPECT_EQ(url->encoded_query(), "client=desktop&client_version=0.3.0&model_pack=1");
  // Neither a fragment nor user information may appear, so the address consists of scheme, host,
  // path and query alone.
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
  // The reader accepts a boolean or null here, so the value is compared with false itself; a
  // setting left unset must not pass for a disabled one.
  EXPECT_EQ(w.devtools, false);
  // And one more, for the game: it keeps its pace while its window is hidden.
  EXPECT_EQ(w.background_throttling, shell::BackgroundThrottling::Disabled);
  // Those that keep the default and shape the window.
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_TRUE(w.resizable && w.closable && w.visible && w.decorations);
  EXPECT_FALSE(w.fullscreen || w.maximized);
  EXPECT_TRUE(w.drag_drop_enabled);
  EXPECT_FALSE(w.javascript_disabled);
  EXPECT_FALSE(w.user_agent);
}

// Every one of the window's 63 settings is written out in the entry.
TEST(CompiledConfig, WindowEntryNamesAllSettings) {
  // The raw JSON is counted, not the settings read from it, because the reader fills in omitted
  // settings and would hide a missing key.
  const auto config = compiled_config_json();
  EXPECT_EQ(config["app"]["windows"].size(), 1u);
  EXPECT_EQ(config["app"]["windows"][0].size(), 63u);
}

TEST(CompiledConfig, Sections) {
  const auto config = compiled_context().config;
  EXPECT_TRUE(config.with_global_script_library);
  EXPECT_EQ(config.security.pattern, "brownfield");
  // In a nlohmann::json brace list, pairs that start with a string make an object and other lists
  // make an array, so {"main"} is an array of one text. The empty window list needs json::array(),
  // because {} would be null. The result is a single capability for the remote pages under /play/
  // in the webview "main", with local pages excluded.
  const auto capability = nlohmann::json{
      {"identifier", "quit-game"},
      {"description", ""},
      {"remote", {{"urls", {"https://" + std::string(build_settings::kGameHost) + "/play/"}}}},
      {"local", false},
      {"windows", nlohmann::json::array()},
      {"webviews", {"main"}},
      {"permissions", {"core:app:allow-exit", "allow-model-pack-index", "allow-model-pack-read"}}};
  EXPECT_EQ(config.security.capabilities.get(), nlohmann::json::array({capability}));
  EXPECT_EQ(config.packaging.icons,
            (std::vector<std::string>{"icons/icon.ico", "icons/icon.icns", "icons/128x128.png"}));
  // Both must be unset; the check fails as soon as either one has a value.
  EXPECT_FALSE(config.packaging.publisher || config.packaging.copyright);
}

// Every setting that no backend honours is written at its default, and is
// refused as soon as it is not: such a setting can never be silently ignored.
// null counts as a change wherever the default is not null.
TEST(CompiledConfig, UnhonouredSettingsAreRefusedUnlessDefault) {
  using nlohmann::json;
  // This stays unchanged as the baseline. Each case below edits a fresh copy of it, so one refused
  // value cannot cover up another that is accepted.
  const auto compiled = compiled_config_json();
  // Every refused key outside the window entry, with a value other than its default.
  std::vector<std::pair<std::string, json>> changes = {
      {"/mainBinaryName", "talmire"},
      {"/schema", "schema.json"},
      {"/app/macOSPrivateApi", true},
      {"/app/registerLinuxAppId", true},
      {"/app/trayIcon", {{"iconPath", "icons/128x128.png"}}},
      {"/app/directories", {{"data", "/tmp"}}},
      {"/security/csp", "default-src 'self'"},
      {"/security/devCsp", "default-src 'self'"},
      {"/security/freezePrototype", true},
      {"/security/keepLocalPagePolicies", true},
      {"/security/headers", {{"Cross-Origin-Opener-Policy", "same-origin"}}},
      {"/security/assetProtocol/enable", true},
      {"/security/assetProtocol/scope", {"$HOME/**"}},
      {"/packaging/homepage", "https://talmire.example"},
      {"/packaging/license", "MIT"},
      {"/packaging/licenseFile", "LICENSE"},
      {"/packaging/category", "Game"},
      {"/packaging/shortDescription", "a game"},
      {"/packaging/longDescription", "a game, at length"},
      {"/packaging/resources", {"assets/"}},
      {"/packaging/fileAssociations", {{{"ext", {"talmire"}}}}},
      {"/packaging/externalBinaries", {"bin/helper"}},
      {"/packaging/macOS", {{"minimumSystemVersion", "12.0"}}},
      {"/packaging/iOS", {{"minimumSystemVersion", "14.0"}}},
      {"/packaging/rpm", {{"release", "2"}}},
      {"/build/devAddress", "http://localhost:1420"},
      {"/build/frontend", "dist"},
      {"/build/beforeDevCommand", "make dev"},
      {"/build/beforeBuildCommand", "make"},
      {"/build/beforePackageCommand", "make package"},
      {"/build/features", {"extra"}},
      {"/build/watchFolders", {"src"}},
      {"/plugins", {{"updater", json::object()}}},
  };
  // The count guards the handwritten table: adding or dropping a row has to be done knowingly, and
  // the sum further down relies on it.
  ASSERT_EQ(changes.size(), 33u);
  // These 19 window keys are left out of the refusal check because the client acts on them. A key
  // that becomes honoured has to be added here, and the 44 below lowered by one.
  const std::set<std::string> honoured = {
      "label",
      "create",
      "url",
      "title",
      "width",
      "height",
      "minWidth",
      "minHeight",
      "resizable",
      "closable",
      "fullscreen",
      "maximized",
      "visible",
      "decorations",
      "devtools",
      "userAgent",
      "dragDropEnabled",
      "javascriptDisabled",
      "backgroundThrottling",
  };
  for (const auto& [key, value] : compiled["app"]["windows"][0].items()) {
    if (honoured.contains(key)) continue;
    // The replacement depends on the default's type: center goes from false to true, titleBarStyle
    // from "Visible" to "Other", and x from null to true. The remaining defaults of the window
    // entry are all null, so true always differs from them.
    const json changed = value.is_boolean()  ? json(!value.get<bool>())
                         : value.is_string() ? json("Other")
                                             : json(true);
    // The key can be pasted into the JSON pointer as it is, since no window key contains a slash
    // or a tilde, the two characters that would need escaping.
    changes.emplace_back("/app/windows/0/" + key, changed);
  }
  // The window entry has 63 keys; without the 19 honoured ones 44 remain. A new window setting
  // that is in neither group shows up here as a wrong count.
  ASSERT_EQ(changes.size(), 33u + 44u);

  std::size_t nulls = 0;
  for (const auto& [pointer, value] : changes) {
    const json::json_pointer at(pointer);
    std::vector<json> refused{value};
    // On the constant baseline, at() throws for a path that does not exist, so a misspelt pointer
    // in the table fails the test instead of quietly adding an unknown key. A setting whose
    // default is null gets no null case, because null would be no change.
    if (!compiled.at(at).is_null()) refused.emplace_back(nullptr);
    // This adds 1 when a null case was appended and 0 otherwise.
    nulls += refused.size() - 1;
    for (const auto& bad : refused) {
      auto config = compiled;
      // A single setting is changed in each copy, so a refusal can come from nowhere else.
      config[at] = bad;
      const auto context = context_with_config(config);
      ASSERT_FALSE(context) << pointer << " = " << bad;
      // The wording matters as well as the refusal: an error about an unknown key or a wrong type
      // would mean the setting was turned down for another reason.
      EXPECT_NE(context.error().description.find(": not supported by this client"),
                std::string::npos)
          << pointer << " = " << bad << ": " << context.error().description;
    }
  }
  // false, "Visible", "Default", [] and {} defaults: null is a change there.
  EXPECT_GT(nulls, 30u);
}

// The compiled configuration, value for value (the game host filled in).
TEST(CompiledConfig, EveryValueIsPinned) {
  const std::string host(build_settings::kGameHost);
  // HOST in this text is a marker, not an address. It occurs in two values, and both are
  // overwritten below before the comparison; a further address on the game host would need its own
  // assignment there.
  const auto expected = nlohmann::json::parse(R"({
  "productName": "TALMIRE", "version": "0.3.0", "identifier": "net.talmire.client",
  "mainBinaryName": null, "schema": null,
  "app": {
    "windows": [{
      "label": "main", "create": true, "url": "https://HOST/play/?client=desktop&client_version=0.3.0&model_pack=1",
      "title": "TALMIRE", "width": 1440, "height": 960, "minWidth": 1024, "minHeight": 720,
      "maxWidth": null, "maxHeight": null, "x": null, "y": null, "center": false, "preventOverflow": null,
      "resizable": true, "maximizable": true, "minimizable": true, "closable": true,
      "fullscreen": false, "maximized": false, "focus": true, "focusable": true, "visible": true,
      "decorations": true, "shadow": true, "transparent": false, "alwaysOnTop": false,
      "alwaysOnBottom": false, "visibleOnAllWorkspaces": false, "contentProtected": false,
      "skipTaskbar": false, "acceptFirstMouse": false, "theme": null, "titleBarStyle": "Visible",
      "hiddenTitle": false, "trafficLightPosition": null, "tabbingIdentifier": null,
      "windowClassname": null, "windowEffects": null, "parent": null, "backgroundColor": null,
      "noRedirectionBitmap": false, "devtools": false, "userAgent": null, "proxyUrl": null,
      "additionalBrowserArgs": null, "dragDropEnabled": true, "javascriptDisabled": false,
      "incognito": false, "zoomHotkeysEnabled": false, "allowLinkPreview": true,
      "generalAutofillEnabled": true, "limitNavigationsToAppBoundDomains": false,
      "browserExtensionsEnabled": false, "useHttpsScheme": false, "disableInputAccessoryView": false,
      "scrollBarStyle": "Default", "backgroundThrottling": "disabled", "dataDirectory": null,
      "dataStoreIdentifier": null, "activityName": null, "createdByActivityName": null,
      "requestedBySceneIdentifier": null
    }],
    "withGlobalScriptLibrary": true, "macOSPrivateApi": false, "registerLinuxAppId": false,
    "trayIcon": null, "directories": null
  },
  "security": {
    "csp": null, "devCsp": null, "freezePrototype": false, "keepLocalPagePolicies": false,
    "assetProtocol": {"enable": false, "scope": []}, "pattern": "brownfield",
    "capabilities": [{
      "identifier": "quit-game", "description": "", "remote": {"urls": ["https://HOST/play/"]},
      "local": false, "windows": [], "webviews": ["main"],
      "permissions": ["core:app:allow-exit", "allow-model-pack-index", "allow-model-pack-read"]
    }],
    "headers": null
  },
  "packaging": {
    "icon": ["icons/icon.ico", "icons/icon.icns", "icons/128x128.png"],
    "publisher": null, "homepage": null, "copyright": null, "license": null, "licenseFile": null,
    "category": null, "shortDescription": null, "longDescription": null, "resources": [],
    "fileAssociations": [], "externalBinaries": [], "macOS": {}, "iOS": {}, "rpm": {}
  },
  "build": {
    "devAddress": null, "frontend": null, "beforeDevCommand": null, "beforeBuildCommand": null,
    "beforePackageCommand": null, "features": null, "watchFolders": []
  },
  "plugins": {}
})");
  auto with_host = expected;
  with_host["app"]["windows"][0]["url"] =
      "https://" + host + "/play/?client=desktop&client_version=0.3.0&model_pack=1";
  with_host["security"]["capabilities"][0]["remote"]["urls"][0] = "https://" + host + "/play/";
  const auto compiled = compiled_config_json();
  // On failure the message is a JSON patch that leads from the expected to the compiled
  // configuration, so it lists just the differing paths. A deliberate change to any setting has to
  // be repeated in the text above.
  EXPECT_EQ(compiled, with_host) << nlohmann::json::diff(with_host, compiled).dump(2);
  EXPECT_EQ(compiled["app"]["windows"][0].size(), 63u);
}

TEST(CompiledContext, Fields) {
  const auto context = compiled_context();
  EXPECT_FALSE(context.app_icon);
  ASSERT_NE(context.access_table, nullptr);
  // The three allowed entries match the three permissions of the configuration's one capability.
  EXPECT_EQ(context.access_table->allowed().size(), 3u);
  EXPECT_TRUE(context.access_table->denied().empty());

  // One page script: the library with this start's key in it.
  EXPECT_EQ(context.invoke_key.size(), 64u);
  ASSERT_EQ(context.page_scripts.size(), 1u);
  // The script has to contain this very context's key, so a script prepared with another key
  // fails.
  EXPECT_NE(context.page_scripts[0].find(context.invoke_key), std::string::npos);
}

TEST(CompiledContext, EachBuildHasAFreshKey) {
  // Two contexts built in the same process must differ, so a key that is made once and then kept
  // would fail here.
  EXPECT_NE(compiled_context().invoke_key, compiled_context().invoke_key);
}

TEST(CompiledContext, DefaultWindowIconIsAnOpaque128PixelBitmap) {
  const auto icon = compiled_context().default_window_icon;
  EXPECT_EQ(icon.width, 128u);
  EXPECT_EQ(icon.height, 128u);
  // The size is 128 * 128 pixels * 4 bytes = 65536. It is a fatal check because the loop and the
  // comparison below rely on whole pixels.
  ASSERT_EQ(icon.rgba.size(), 65536u);
  // Alpha is the fourth byte of each pixel, so the walk starts at index 3 and moves in steps of 4;
  // dividing the index by 4 gives the pixel number for the message.
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) {
    ASSERT_EQ(icon.rgba[i], 255) << "pixel " << i / 4;
  }
  // Artwork, not a flat fill.
  EXPECT_FALSE(std::equal(icon.rgba.begin() + 4, icon.rgba.end(), icon.rgba.begin()));
}

}  // namespace
}  // namespace talmire
