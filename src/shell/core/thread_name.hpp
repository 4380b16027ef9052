#pragma once
// Names the calling thread, so that a debugger, a profiler or the
// process's thread list shows what it is for. Best effort: a name the
// system refuses leaves the thread unnamed, and longer names are cut to
// the 15 characters the most limited system keeps.

#include <string>

namespace talmire::shell {

void name_this_thread(const char* name) noexcept;

// The calling thread's name as the system keeps it; empty when it has none
// or the system does not say.
[[nodiscard]] std::string this_thread_name();

}  // namespace talmire::shell
