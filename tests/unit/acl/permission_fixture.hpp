#pragma once
// The program's permission data as the configuration holds it: the
// "quit-game" capability and the permission file of our own commands.

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace talmire::shell::acl::testing {

inline constexpr const char* kGameHost = "play.talmire.example";

inline nlohmann::json quit_game_capabilities(const std::string& host = kGameHost) {
  return nlohmann::json::array({{
      {"identifier", "quit-game"},
      {"description", ""},
      {"remote", {{"urls", {"https://" + host + "/play/"}}}},
      {"local", false},
      {"windows", nlohmann::json::array()},
      {"webviews", {"main"}},
      {"permissions", {"core:app:allow-exit", "allow-model-pack-index", "allow-model-pack-read"}},
  }});
}

// config/permissions/model_pack.json, read from the source tree.
inline nlohmann::json own_permissions() {
  std::ifstream file(TALMIRE_SOURCE_DIR "/config/permissions/model_pack.json");
  return nlohmann::json::parse(file);
}

}  // namespace talmire::shell::acl::testing
