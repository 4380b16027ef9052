#include "shell/core/fatal_report.hpp"

#include <cstdio>

namespace talmire::shell {

std::string fatal_report_line(std::string_view thread, std::string_view message) {
  std::string line = "fatal error in thread '";
  line.append(thread).append("': ").append(message).append("\n");
  return line;
}

void report_fatal(std::string_view thread, std::string_view message) noexcept {
  try {
    const std::string line = fatal_report_line(thread, message);
    std::fwrite(line.data(), 1, line.size(), stderr);
  } catch (...) {
    std::fputs("fatal error\n", stderr);
  }
  std::fflush(stderr);
}

}  // namespace talmire::shell
