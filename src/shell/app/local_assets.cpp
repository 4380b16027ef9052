/*
 * Looks up a requested path in the table of page files and labels the body with a type taken from
 * the file extension.
 */
#include "shell/app/local_assets.hpp"

namespace talmire::shell {
namespace {

// Only the text after the last dot counts, and case matters: "app.min.js" gives "js", while
// "A.PNG" or a name without a dot gets the general binary type.
std::string mime_type_of(std::string_view path) {
  const auto dot = path.rfind('.');
  const auto extension = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
  if (extension == "html" || extension == "htm") return "text/html";
  if (extension == "js" || extension == "mjs") return "text/javascript";
  if (extension == "css") return "text/css";
  if (extension == "json") return "application/json";
  if (extension == "svg") return "image/svg+xml";
  if (extension == "png") return "image/png";
  return "application/octet-stream";
}

}  // namespace

std::optional<LocalResponse> find_local_asset(
    const std::map<std::string, std::vector<std::uint8_t>>& assets, std::string_view path) {
  while (path.starts_with('/')) path.remove_prefix(1);
  // Keys have no leading slash: "//css/a.css" looks up "css/a.css", and "/" becomes "index.html",
  // whose type is then also taken from the key.
  const std::string key = path.empty() ? std::string("index.html") : std::string(path);
  const auto found = assets.find(key);
  if (found == assets.end()) return std::nullopt;
  return LocalResponse{.body = found->second, .mime_type = mime_type_of(key)};
}

}  // namespace talmire::shell
