// Reading a configuration strictly: unknown keys, missing keys, wrong types
// and unparsable constants are errors when the context is built.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "shell/context/app_config_reader.hpp"
#include "support/compiled_context.hpp"

namespace talmire {
namespace {

using nlohmann::json;
using test_support::compiled_config_json;
using test_support::context_with_config;

// One way of spoiling a valid configuration, together with a piece of the error it must cause. The
// short name in what also becomes the test's name, so it has to stay unique even after its blanks
// and signs are turned into underscores.
struct Fault {
  const char* what;
  std::function<void(json&)> change;
  const char* message;  // part of the error's description
};

// Names the case in test listings and failures instead of its raw bytes.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.what; }

class ConfigFault : public ::testing::TestWithParam<Fault> {};

// Every case starts from the compiled configuration, which is valid, so the one change made to it
// is the sole cause of the error. Comparing part of the message ensures that the right place is
// blamed.
TEST_P(ConfigFault, IsAnErrorWhenTheContextIsBuilt) {
  auto config = compiled_config_json();
  GetParam().change(config);
  const auto context = context_with_config(config);
  ASSERT_FALSE(context) << GetParam().what;
  EXPECT_NE(context.error().description.find(GetParam().message), std::string::npos)
      << context.error().description;
}

// Returns a reference into the given configuration, so assigning through it edits that document.
// The window list must still be there and have an entry.
json& window(json& config) { return config["app"]["windows"][0]; }

// Messages give the path to the fault, with list positions counted from 0, as in
// app.windows[0].width. A misspelt key is added beside the correct one, so nothing is missing and
// the unknown key alone must cause the refusal. In "minwidth" just the letter case is wrong, which
// shows that keys are matched exactly.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigFault,
    ::testing::Values(
        Fault{"unknown top-level key", [](json& c) { c["producName"] = "x"; },
              "the configuration: unknown key \"producName\""},
        Fault{"unknown window key", [](json& c) { window(c)["minwidth"] = 1; },
              "app.windows[0]: unknown key \"minwidth\""},
        Fault{"unknown nested key", [](json& c) { c["security"]["assetProtocol"]["root"] = "/"; },
              "security.assetProtocol: unknown key \"root\""},
        Fault{"missing product name", [](json& c) { c.erase("productName"); },
              "missing required key \"productName\""},
        Fault{"missing identifier", [](json& c) { c.erase("identifier"); },
              "missing required key \"identifier\""},
        Fault{"missing windows", [](json& c) { c["app"].erase("windows"); },
              "app: missing required key \"windows\""},
        Fault{"missing security", [](json& c) { c.erase("security"); },
              "missing required key \"security\""},
        Fault{"size as text", [](json& c) { window(c)["width"] = "1440"; },
              "app.windows[0].width: expected a number, found a string"},
        Fault{"flag as number", [](json& c) { window(c)["devtools"] = 0; },
              "app.windows[0].devtools: expected a boolean or null, found a number"},
        Fault{"unknown bridge pattern", [](json& c) { c["security"]["pattern"] = "isolation"; },
              "security.pattern: \"isolation\" is not one of"},
        Fault{"unhonoured setting", [](json& c) { window(c)["center"] = true; },
              "app.windows[0].center: not supported by this client; leave it at false"},
        Fault{"throttling the client cannot do",
              [](json& c) { window(c)["backgroundThrottling"] = "suspend"; },
              "app.windows[0].backgroundThrottling: \"suspend\" is not one of \"disabled\""},
        Fault{"missing start address", [](json& c) { window(c).erase("url"); },
              "app.windows[0].url: missing; local pages are not served"},
        Fault{"windows not a list", [](json& c) { c["app"]["windows"] = json::object(); },
              "app.windows: expected an array"},
        Fault{"section not an object", [](json& c) { c["build"] = 1; },
              "build: expected an object, found a number"},
        Fault{"malformed start address", [](json& c) { window(c)["url"] = "https://a b/play/"; },
              "app.windows[0].url: \"https://a b/play/\" is not an absolute address"},
        Fault{"version not semantic", [](json& c) { c["version"] = "0.3"; },
              "version: \"0.3\" is not a semantic version"},
        Fault{"identifier with a blank", [](json& c) { c["identifier"] = "net.talmire client"; },
              "is not a reverse-domain identifier"},
        Fault{"unknown permission",
              [](json& c) {
                // The new entry joins the valid permissions already there, so one unknown name is
                // enough to refuse the whole configuration.
                c["security"]["capabilities"][0]["permissions"].push_back("allow-everything");
              },
              "permissions: "},
        Fault{"malformed permission identifier",
              [](json& c) { c["security"]["capabilities"][0]["permissions"][0] = "core:app:"; },
              "permissions: "}),
    [](const ::testing::TestParamInfo<Fault>& param_info) {
      std::string name = param_info.param.what;
      for (char& c : name) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "size as
        // text" becomes "size_as_text". The cast is needed because isalnum is undefined for
        // negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(ConfigReader, TextThatIsNotJsonNamesLineAndColumn) {
  auto source = compiled_context_source();
  source.config_json = "{\n  \"productName\": \"TALMIRE\",\n  oops\n}";
  const auto context = shell::context::build_context(source);
  ASSERT_FALSE(context);
  EXPECT_NE(context.error().description.find("application configuration: "), std::string::npos);
  EXPECT_NE(context.error().description.find("line 3"), std::string::npos)
      << context.error().description;
}

TEST(ConfigReader, OmittedWindowSettingsTakeTheDefaults) {
  // Just the required keys are given, and the packaging, build and plugins sections are absent
  // altogether. An empty security section is enough, but leaving it out is an error, as the table
  // above shows.
  const auto config = shell::context::read_app_config(json::parse(R"({
    "productName": "X", "version": "1.0.0", "identifier": "org.example.x",
    "app": {"windows": [{"url": "https://play.example/play/"}]}, "security": {}
  })"));
  ASSERT_TRUE(config) << config.error().description;
  ASSERT_EQ(config->windows.size(), 1u);
  const auto& w = config->windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.width, 800);
  EXPECT_EQ(w.height, 600);
  // No minimum size and no devtools choice are filled in; these stay unset, unlike the width and
  // height, which get numbers.
  EXPECT_FALSE(w.min_width);
  EXPECT_FALSE(w.devtools);
  EXPECT_EQ(w.background_throttling, shell::BackgroundThrottling::EngineDefault);
  EXPECT_TRUE(config->with_global_script_library);
  EXPECT_EQ(config->security.pattern, "brownfield");
  EXPECT_TRUE(config->packaging.icons.empty());
}

TEST(ConfigReader, WindowAddresses) {
  struct Case {
    const char* url;
    const char* resolved;  // nullptr: an error
  };
  const Case cases[] = {
      {"https://play.example/play/?a=1&b=2", "https://play.example/play/?a=1&b=2"},
      {"https://play.example:8443/play/", "https://play.example:8443/play/"},
      {"index.html", nullptr},  // local pages are not served
      {"/pages/start.html", nullptr},
      {"https://play.example/pl ay/", nullptr},
      {"https://[::1/", nullptr},
      {"//play.example/play/", nullptr},
  };
  for (const auto& c : cases) {
    // The window entry starts out empty and receives just the address, so the address decides
    // whether reading succeeds.
    auto config = json::parse(R"({"productName": "X", "version": "1.0.0",
      "identifier": "org.example.x", "app": {"windows": [{}]}, "security": {}})");
    config["app"]["windows"][0]["url"] = c.url;
    const auto read = shell::context::read_app_config(config);
    if (c.resolved == nullptr) {
      // Refused are addresses without a scheme, even when they name a host as
      // "//play.example/play/" does, and those that cannot be parsed, such as one with a blank in
      // its path or an unclosed bracket.
      EXPECT_FALSE(read) << c.url;
    } else {
      ASSERT_TRUE(read) << c.url << ": " << read.error().description;
      // An accepted address is kept character for character, including its port and query.
      EXPECT_EQ(read->windows[0].url, c.resolved);
    }
  }
}

// An identifier needs at least two labels joined by dots, none of them empty. Hyphens and digits
// are accepted inside a label; an underscore is not.
TEST(ConfigReader, Identifiers) {
  EXPECT_TRUE(shell::context::valid_identifier("net.talmire.client"));
  EXPECT_TRUE(shell::context::valid_identifier("com.example"));
  EXPECT_TRUE(shell::context::valid_identifier("org.my-game.client2"));
  EXPECT_FALSE(shell::context::valid_identifier("client"));
  EXPECT_FALSE(shell::context::valid_identifier(""));
  EXPECT_FALSE(shell::context::valid_identifier("net..client"));
  EXPECT_FALSE(shell::context::valid_identifier(".net.client"));
  EXPECT_FALSE(shell::context::valid_identifier("net.client."));
  EXPECT_FALSE(shell::context::valid_identifier("net.talmire_client"));
}

TEST(ConfigReader, WrongIconSizeIsAnError) {
  auto source = compiled_context_source();
  // This shortens the view by one byte, from 128 * 128 * 4 = 65536 to 65535, and leaves the icon
  // data itself untouched. The configuration text stays valid, so the icon's size is the one thing
  // that can fail.
  source.default_window_icon.rgba = source.default_window_icon.rgba.first(65535);
  const auto context = shell::context::build_context(source);
  ASSERT_FALSE(context);
  EXPECT_NE(context.error().description.find("default window icon"), std::string::npos);
}

}  // namespace
}  // namespace talmire
