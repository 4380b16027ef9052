#pragma once
// Fatal internal errors of the pack: faults that only a malformed build can
// cause. They are reported on standard error and end the process with the
// shell's fatal status (kFatalExitStatus).

#include <string_view>

#include "shell/core/fatal_report.hpp"

namespace talmire::model_pack {

using shell::kFatalExitStatus;

// Writes `report` as one line on standard error and ends the process with
// kFatalExitStatus, without running exit handlers of other threads' state.
[[noreturn]] void fatal_internal_error(std::string_view report) noexcept;

}  // namespace talmire::model_pack
