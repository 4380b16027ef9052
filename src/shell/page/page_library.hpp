#pragma once
#include <string>
#include <string_view>

namespace talmire::shell {

// The page-side script library with `key` embedded, ready to be added to
// the top frame of every page at document start.
[[nodiscard]] std::string page_library_script(std::string_view key);

}  // namespace talmire::shell
