#pragma once
// The address form of the application's own local pages
// ("appshell://localhost/<path>"). The client serves none, but a call from
// such an address is a local call, which the access rule tells apart.

#include <string_view>

namespace talmire::shell::url {

inline constexpr std::string_view kLocalScheme = "appshell";
inline constexpr std::string_view kLocalHost = "localhost";

}  // namespace talmire::shell::url
