#pragma once
// Fatal reports on standard error. Start-up failures end the process with
// status 101 after one of these.

#include <string_view>

namespace talmire::shell {

inline constexpr int kStartupFailureStatus = 101;

// Writes "fatal error in thread '<thread>': <message>" and a newline.
void report_fatal(std::string_view thread, std::string_view message) noexcept;

// A fatal error of the main thread: reports `message`, ends the process with 101.
[[noreturn]] void fail_startup(std::string_view message) noexcept;

}  // namespace talmire::shell
