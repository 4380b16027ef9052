#pragma once
// The name under which the web-process extension puts the transport function
// on the main frame's global object. The page library takes the function at
// document start and deletes the name; the library's text receives this name
// (page_library.cpp), and the extension reads it through the wire.

namespace talmire::shell {

inline constexpr const char* kTransportName = "__talmire_transport__";

}  // namespace talmire::shell
