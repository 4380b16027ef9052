#pragma once
// The program's access table for the bridge host's tests and the fuzz
// targets: the capability "quit-game" on the stand-in game host, as the
// client builds it.

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/acl/access_table.hpp"

namespace talmire::test_support {

inline constexpr std::string_view kHost = "play.talmire.example";
// As long as the run's own key: the bridge carries no other length.
inline constexpr std::string_view kKey =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

inline std::shared_ptr<const shell::acl::AccessTable> program_table() {
  static const auto table = [] {
    const nlohmann::json capabilities = nlohmann::json::array({{
        {"identifier", "quit-game"},
        {"description", ""},
        {"remote", {{"urls", {"https://" + std::string(kHost) + "/play/"}}}},
        {"local", false},
        {"windows", nlohmann::json::array()},
        {"webviews", {"main"}},
        {"permissions", {"core:app:allow-exit", "allow-model-pack-index", "allow-model-pack-read"}},
    }});
    const nlohmann::json own = {{"permission",
                                 {{{"identifier", "allow-model-pack-index"},
                                   {"commands", {{"allow", {"model_pack_index"}}}}},
                                  {{"identifier", "allow-model-pack-read"},
                                   {"commands", {{"allow", {"model_pack_read"}}}}}}}};
    auto built = shell::acl::build_access_table(capabilities, own);
    if (!built) __builtin_trap();
    return *built;
  }();
  return table;
}

}  // namespace talmire::test_support
