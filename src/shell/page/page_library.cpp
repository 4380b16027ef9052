#include "shell/page/page_library.hpp"

#include <nlohmann/json.hpp>

#include "talmire_shell_data.hpp"

namespace talmire::shell {
namespace {
constexpr std::string_view kKeyPlaceholder = "__TALMIRE_INVOKE_KEY__";
}

std::string page_library_script(std::string_view key) {
  const auto bytes = embedded::page_library_js();
  std::string script(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The key goes in as a JSON string literal, so no text of it can escape.
  const std::string literal = nlohmann::json(std::string(key)).dump();
  for (auto at = script.find(kKeyPlaceholder); at != std::string::npos;
       at = script.find(kKeyPlaceholder, at + literal.size())) {
    script.replace(at, kKeyPlaceholder.size(), literal);
  }
  return script;
}

}  // namespace talmire::shell
