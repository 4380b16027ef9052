/*
 * Reports fatal errors on standard error and, for start-up failures, exits the process.
 */
#include "shell/app/fatal_report.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace talmire::shell {

void report_fatal(std::string_view thread, std::string_view message) noexcept {
  try {
    // The line is built whole and written in one call; if building it throws, a fixed text that
    // needs no allocation goes out instead.
    std::string line = "fatal error in thread '";
    line.append(thread).append("': ").append(message).append("\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
  } catch (...) {
    std::fputs("fatal error\n", stderr);
  }
  std::fflush(stderr);
}

void fail_startup(std::string_view message) noexcept {
  report_fatal("main", message);
  std::exit(kStartupFailureStatus);
}

}  // namespace talmire::shell
