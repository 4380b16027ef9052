/*
 * Feeds capability and permission JSON to build_access_table and checks either the error text or
 * the answers of the finished table. Every test builds its own data, table or registry, so no
 * state passes from one test to the next. The registry tests leave the table out and resolve
 * built-in identifiers directly. The program's own permissions are read from the source tree, so a
 * change to that file can change the results here.
 */
#include <gtest/gtest.h>

#include "acl/permission_fixture.hpp"
#include "shell/acl/access_table.hpp"
#include "shell/acl/builtin_groups.hpp"
#include "shell/acl/permission_registry.hpp"

namespace talmire::shell::acl {
namespace {

using nlohmann::json;

// Only the permission list is replaced; address, labels and identifier stay valid, so a refusal
// must come from the list. A braced argument such as {"default"} becomes a JSON array of one
// string.
json capability_with(json permissions) {
  json capabilities = testing::quit_game_capabilities();
  capabilities[0]["permissions"] = std::move(permissions);
  return capabilities;
}

struct ErrorCase {
  const char* what;
  json capabilities;
  const char* expected;  // part of the error text
};

TEST(BuildAccessTable, RejectsBadPermissionData) {
  json bad_url = testing::quit_game_capabilities();
  // In URL patterns ":page" is a named group, and the expected text shows that address rules
  // refuse those.
  bad_url[0]["remote"]["urls"] = {"https://play.talmire.example/:page/"};
  json bad_label = testing::quit_game_capabilities();
  bad_label[0]["webviews"] = {"[main"};
  json bad_identifier = testing::quit_game_capabilities();
  bad_identifier[0]["identifier"] = "Quit_Game";
  json twice = testing::quit_game_capabilities();
  // The copy is valid on its own, so the repeated identifier is the one reason to refuse it.
  twice.push_back(twice[0]);
  // The texts tell a bad shape from a failed lookup: "allow--exit" is malformed, while
  // "core:app:allow-fly" is well formed but names no command. A new row should expect text
  // specific enough that a different error cannot satisfy it.
  const ErrorCase cases[] = {
      {"upper case", capability_with({"Core:app:allow-exit"}), "malformed permission identifier"},
      {"underscore", capability_with({"allow-model_pack-read"}), "malformed permission identifier"},
      {"empty part", capability_with({"core::allow-exit"}), "malformed permission identifier"},
      {"empty", capability_with({""}), "malformed permission identifier"},
      {"four parts", capability_with({"core:app:allow-exit:x"}), "malformed permission identifier"},
      {"leading dash", capability_with({"-allow-exit"}), "malformed permission identifier"},
      {"double dash", capability_with({"allow--exit"}), "malformed permission identifier"},
      {"unknown command", capability_with({"core:app:allow-fly"}), "unknown permission"},
      {"unknown own", capability_with({"allow-model-pack-write"}), "unknown permission"},
      {"unknown group", capability_with({"core:clipboard:default"}), "unknown permission"},
      {"own default set", capability_with({"default"}), "unknown permission"},
      {"other prefix", capability_with({"fs:allow-read"}), "unknown permission"},
      {"not a string", capability_with({5}), "must hold strings only"},
      {"bad address rule", bad_url, "named group"},
      {"bad label pattern", bad_label, "unclosed character set"},
      {"bad capability identifier", bad_identifier, "malformed capability identifier"},
      {"defined twice", twice, "defined twice"},
      {"not an array", json::object(), "must be a JSON array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto table = build_access_table(c.capabilities, testing::own_permissions());
    // A fatal check is needed because error() may be read only when there is no value; it also
    // ends the test, so later rows do not run.
    ASSERT_FALSE(table.has_value());
    EXPECT_NE(table.error().description.find(c.expected), std::string::npos)
        << table.error().description;
  }
}

TEST(BuildAccessTable, RejectsMalformedOwnPermissions) {
  // The JSON library reads a braced list as an object when every element is a pair starting with a
  // string, and as an array otherwise. So {{"allow", {"x"}}} is {"allow":["x"]}, while {{"allow",
  // "x"}} is {"allow":"x"}, the row that must be an array.
  const struct {
    json own;
    const char* expected;  // part of the error text
  } cases[] = {
      {{{"permission", {{{"identifier", "Allow_X"}, {"commands", {{"allow", {"x"}}}}}}}},
       "malformed permission identifier \"Allow_X\""},
      {{{"permission", {{{"commands", {{"allow", {"x"}}}}}}}},
       "a permission needs a string identifier"},
      {{{"permission", {{{"identifier", "allow-x"}, {"commands", {{"allow", "x"}}}}}}},
       "commands.allow of \"allow-x\" must be an array"},
      {{{"permission", json::object()}}, "\"permission\" must be an array"},
      {json::array(), "a permission file must be a JSON object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.own.dump());
    // The capability asks for allow-model-pack-read, which none of these files defines. The
    // expected texts therefore also show that a malformed file is reported ahead of an unknown
    // permission.
    const auto table = build_access_table(testing::quit_game_capabilities(), c.own);
    ASSERT_FALSE(table.has_value());
    EXPECT_NE(table.error().description.find(c.expected), std::string::npos)
        << table.error().description;
  }
}

TEST(BuiltinPermissions, EveryCommandHasAnAllowAndADenyPermission) {
  const auto registry = PermissionRegistry::with_builtin_groups();
  // Adding or removing a group means changing this number; without it a group that went missing
  // would simply not be looped over.
  ASSERT_EQ(builtin_groups().size(), 9U);
  for (const BuiltinGroup& group : builtin_groups()) {
    const std::string prefix = "core:" + std::string(group.name) + ":";
    ASSERT_FALSE(group.commands.empty()) << group.name;
    for (const std::string_view command : group.commands) {
      const std::string name = builtin_command_name(group.name, command);
      const auto allow = registry.resolve(prefix + allow_identifier(command));
      ASSERT_TRUE(allow.has_value()) << name;
      // Comparing whole sets, not just membership, also catches a permission that grants more than
      // its one command.
      EXPECT_EQ(allow->allow, (std::set<std::string, std::less<>>{name}));
      EXPECT_TRUE(allow->deny.empty());
      const auto deny = registry.resolve(prefix + deny_identifier(command));
      ASSERT_TRUE(deny.has_value()) << name;
      EXPECT_TRUE(deny->allow.empty());
      EXPECT_EQ(deny->deny, (std::set<std::string, std::less<>>{name}));
    }
    EXPECT_TRUE(registry.resolve(prefix + "default").has_value()) << group.name;
  }
  // The loop takes its expected names from builtin_command_name; this literal also catches a wrong
  // name format that the helper and the registry share.
  const auto app_exit = registry.resolve("core:app:allow-exit");
  ASSERT_TRUE(app_exit.has_value());
  EXPECT_EQ(app_exit->allow, (std::set<std::string, std::less<>>{"plugin:app|exit"}));
}

TEST(BuiltinPermissions, DefaultSetsLeaveExitOut) {
  const auto registry = PermissionRegistry::with_builtin_groups();
  const auto all_defaults = registry.resolve("core:default");
  ASSERT_TRUE(all_defaults.has_value());
  // An empty set would pass the next check without proving anything.
  EXPECT_FALSE(all_defaults->allow.empty());
  EXPECT_FALSE(all_defaults->allow.contains("plugin:app|exit"));
  for (const BuiltinGroup& group : builtin_groups()) {
    const auto group_default = registry.resolve("core:" + std::string(group.name) + ":default");
    ASSERT_TRUE(group_default.has_value());
    // The check runs one way: each group default must be in core:default, but an extra entry there
    // goes unnoticed. Since exit is absent from the larger set, it cannot be in a group default
    // either.
    for (const std::string& name : group_default->allow) {
      EXPECT_TRUE(all_defaults->allow.contains(name)) << name;
    }
  }
}

TEST(BuildAccessTable, DenyEntriesRefuseWhatIsAllowed) {
  const auto table = build_access_table(
      capability_with({"core:app:allow-exit", "core:app:deny-exit", "allow-model-pack-read"}),
      testing::own_permissions());
  ASSERT_TRUE(table.has_value()) << table.error().description;
  const auto page = CallingContext::remote("https://play.talmire.example/play/");
  // Deny wins over an allow for the same command, and it leaves model_pack_read, allowed beside
  // it, untouched.
  EXPECT_EQ((*table)->check("plugin:app|exit", "main", "main", page).error(), Refusal::denied);
  EXPECT_TRUE((*table)->check("model_pack_read", "main", "main", page).has_value());
}

TEST(BuildAccessTable, LocalCapabilitiesAndWindowLabels) {
  json capabilities = testing::quit_game_capabilities();
  capabilities[0]["local"] = true;
  // With no web view patterns left, the window pattern alone decides which labels match.
  capabilities[0]["webviews"] = json::array();
  capabilities[0]["windows"] = {"tool-*"};
  const auto table = build_access_table(capabilities, testing::own_permissions());
  ASSERT_TRUE(table.has_value()) << table.error().description;
  // Local pages and the one remote address give the command two entries.
  EXPECT_EQ((*table)->allowed().at("model_pack_read").size(), 2U);
  const auto local = CallingContext::local();
  EXPECT_TRUE((*table)->check("model_pack_read", "tool-1", "x", local).has_value());
  // The labels are swapped here: "tool-1" as the web view label does not satisfy a window pattern.
  EXPECT_EQ((*table)->check("model_pack_read", "main", "tool-1", local).error(),
            Refusal::no_entry_matches);
  const auto page = CallingContext::remote("https://play.talmire.example/play/");
  EXPECT_TRUE((*table)->check("model_pack_read", "tool-2", "main", page).has_value());
}

TEST(BuildAccessTable, OtherPlatformsCapabilityGrantsNothing) {
  json capabilities = testing::quit_game_capabilities();
  // A capability for another platform is no error: the build succeeds, and as this was the sole
  // capability, nothing is allowed.
  capabilities[0]["platforms"] = {"ios"};
  const auto table = build_access_table(capabilities, testing::own_permissions());
  ASSERT_TRUE(table.has_value());
  EXPECT_TRUE((*table)->allowed().empty());
}

}  // namespace
}  // namespace talmire::shell::acl
