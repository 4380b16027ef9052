#pragma once
// Fatal reports on standard error, and the one exit status of a process
// ended by a fatal error (a start-up failure or a fault of the compiled
// constants).

#include <string>
#include <string_view>

namespace talmire::shell {

inline constexpr int kFatalExitStatus = 101;

// "fatal error in thread '<thread>': <message>" and a newline.
[[nodiscard]] std::string fatal_report_line(std::string_view thread, std::string_view message);

// Writes fatal_report_line() to standard error and flushes it.
void report_fatal(std::string_view thread, std::string_view message) noexcept;

}  // namespace talmire::shell
