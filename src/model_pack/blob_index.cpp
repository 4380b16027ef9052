#include "model_pack/blob_index.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#include <nlohmann/json.hpp>

#include "shell/core/json_text.hpp"

namespace talmire::model_pack {
namespace {

// "line L, column C" of a byte offset in `text` (both counted from 1).
std::string location_of(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const auto line = std::ranges::count(before, '\n') + 1;
  const auto line_start = before.rfind('\n');
  const std::size_t column =
      line_start == std::string_view::npos ? offset + 1 : offset - line_start;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// A fault in an entry's value, located at the entry's key.
std::string entry_fault(std::string_view text, const std::string& key) {
  const auto at = text.find('"' + key + '"');
  const std::string where = at == std::string_view::npos ? "" : " at " + location_of(text, at);
  return "entry \"" + key + "\"" + where +
         ": expected an array of exactly three unsigned 64-bit integers";
}

}  // namespace

std::expected<BlobIndex, std::string> parse_blob_index(std::string_view text) {
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(shell::json_fault_text(error.what()));
  }
  if (!document.is_object()) {
    const auto first = text.find_first_not_of(" \t\r\n");
    return std::unexpected("expected an object at " + location_of(text, first));
  }

  BlobIndex index;
  for (const auto& [key, value] : document.items()) {
    const bool three_unsigned =
        value.is_array() && value.size() == 3 &&
        std::ranges::all_of(value, [](const nlohmann::json& v) { return v.is_number_unsigned(); });
    if (!three_unsigned) return std::unexpected(entry_fault(text, key));
    index.emplace_hint(index.end(), key,
                       IndexEntry{.offset = value[0].get<std::uint64_t>(),
                                  .length = value[1].get<std::uint64_t>(),
                                  .size = value[2].get<std::uint64_t>()});
  }
  return index;
}

}  // namespace talmire::model_pack
