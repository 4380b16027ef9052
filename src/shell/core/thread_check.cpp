#include "shell/core/thread_check.hpp"

#include <cstdlib>
#include <string>
#include <thread>

#include "shell/core/fatal_report.hpp"
#include "shell/core/thread_name.hpp"

namespace talmire::shell {
namespace {

// Made while the process's static objects are, on the thread that started
// it. Until then it holds no thread, and every check passes.
const std::thread::id main_thread = std::this_thread::get_id();

}  // namespace

bool on_main_thread() noexcept {
  return main_thread == std::thread::id{} || std::this_thread::get_id() == main_thread;
}

void thread_rule_broken(ThreadRule rule, const std::source_location& where) noexcept {
  const char* runs = rule == ThreadRule::main_only ? "runs on the main thread only"
                                                   : "never runs on the main thread";
  try {
    report_fatal(this_thread_name(), std::string("thread rule broken: ") + where.function_name() +
                                         " " + runs + " (" + where.file_name() + ":" +
                                         std::to_string(where.line()) + ")");
  } catch (...) {
    // Without memory for the line, the abort still says enough to a debugger.
  }
  std::abort();
}

}  // namespace talmire::shell
