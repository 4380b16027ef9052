#pragma once
// The thread rules the headers state, checked where they apply. A function
// that runs on the main thread only (the loop's) starts with
// TALMIRE_REQUIRE_MAIN_THREAD(); work that must never hold the main thread
// (what grows with what a page sends) with TALMIRE_REQUIRE_OFF_MAIN_THREAD().
// On the wrong thread the check writes a fatal report naming the function
// and the rule, and aborts. Checked in every build but Release (the dev and
// sanitizer builds and every test; TALMIRE_THREAD_CHECKS in CMake); in
// Release the checks are not compiled.

#include <source_location>

#ifndef TALMIRE_THREAD_CHECKS
#error "TALMIRE_THREAD_CHECKS comes with talmire_core: link it"
#endif

namespace talmire::shell {

enum class ThreadRule { main_only, off_main };

// Whether the caller runs on the main thread: the thread that started the
// process, recorded as its static objects were made.
[[nodiscard]] bool on_main_thread() noexcept;

// Reports that `where` broke `rule` and aborts.
[[noreturn]] void thread_rule_broken(ThreadRule rule, const std::source_location& where) noexcept;

}  // namespace talmire::shell

#if TALMIRE_THREAD_CHECKS
#define TALMIRE_REQUIRE_MAIN_THREAD()                                                  \
  (::talmire::shell::on_main_thread()                                                  \
       ? static_cast<void>(0)                                                          \
       : ::talmire::shell::thread_rule_broken(::talmire::shell::ThreadRule::main_only, \
                                              std::source_location::current()))
#define TALMIRE_REQUIRE_OFF_MAIN_THREAD()                                             \
  (!::talmire::shell::on_main_thread()                                                \
       ? static_cast<void>(0)                                                         \
       : ::talmire::shell::thread_rule_broken(::talmire::shell::ThreadRule::off_main, \
                                              std::source_location::current()))
#else
#define TALMIRE_REQUIRE_MAIN_THREAD() static_cast<void>(0)
#define TALMIRE_REQUIRE_OFF_MAIN_THREAD() static_cast<void>(0)
#endif
