#pragma once
// Fatal internal errors of the pack: faults that only a malformed build can
// cause. They are reported on standard error and end the process.

#include <string_view>

namespace talmire::model_pack {

// The exit status of a process ended by a fatal internal error.
inline constexpr int kFatalExitStatus = 101;

// Writes `report` as one line on standard error and ends the process with
// kFatalExitStatus, without running exit handlers of other threads' state.
[[noreturn]] void fatal_internal_error(std::string_view report) noexcept;

}  // namespace talmire::model_pack
