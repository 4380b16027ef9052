#pragma once
// The client's warnings: something went wrong that the client lives
// through. Each is one line on standard error,
//   talmire: EVENT DETAIL
// EVENT is one word of the table below and never changes with the wording;
// DETAIL says in words what happened and may change. Tests match the event
// (tests/e2e: harness.warned), never the detail; a unit test checks that
// every event an end-to-end test names is in this table. Fatal reports
// (core/fatal_report) and timing lines (core/trace) are not warnings.
// Header only, so that every layer and every backend folder can warn.

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace talmire::shell {

enum class Warning : std::uint8_t {
  worker_not_started,          // a worker pool has fewer threads than asked for
  worker_task_failed,          // a task on a worker threw
  wrong_key_calls_dropped,     // page calls without this run's key (at most a line a second)
  exit_request_undelivered,    // the loop took no more posts: the exit goes at once
  loop_task_failed,            // a task posted to the UI's loop threw
  signal_handler_failed,       // a toolkit signal's handler threw
  replies_not_sent,            // a batch's reply message could not be sent
  bridge_protocol_broken,      // the web process broke the bridge's rules and was ended
  web_process_ended,           // the page's web process ended; the stopped-game page shows
  web_process_cannot_stay_up,  // it ended again at once: the native words show instead
  not_responding_shown,        // the page's web process does not answer: the notice shows
  unresponsive_process_ended,  // the player chose Reload on the notice
  server_silent,               // the game server sent nothing in the limit: the load stops
  menu_key_unknown,            // a key equivalent of the menu is no key here
  menu_key_without_action,     // a key equivalent names an action nobody added
  menu_key_page_late,          // the page did not answer a menu key in time: the menu acts
  menu_bar_key_first,          // F10 goes to the menu bar before the page on this toolkit
  screen_keeping_unavailable,  // the desktop offers no way to keep the screen on
  screen_release_failed,       // the desktop was not told that the screen may sleep again
  failed_start_page,           // the failed-start page shows; the detail names why
  not_isolated_refused,        // a document without cross-origin isolation was refused
  shared_memory_unavailable,   // a web process could not turn shared memory on
  hidden_page_slowed,          // the engine's features that slow a hidden page stay on
};

struct WarningEvent {
  Warning event;
  std::string_view word;
};

// Every event and its word, in the enum's order.
inline constexpr std::array kWarningEvents{
    WarningEvent{Warning::worker_not_started, "worker_not_started"},
    WarningEvent{Warning::worker_task_failed, "worker_task_failed"},
    WarningEvent{Warning::wrong_key_calls_dropped, "wrong_key_calls_dropped"},
    WarningEvent{Warning::exit_request_undelivered, "exit_request_undelivered"},
    WarningEvent{Warning::loop_task_failed, "loop_task_failed"},
    WarningEvent{Warning::signal_handler_failed, "signal_handler_failed"},
    WarningEvent{Warning::replies_not_sent, "replies_not_sent"},
    WarningEvent{Warning::bridge_protocol_broken, "bridge_protocol_broken"},
    WarningEvent{Warning::web_process_ended, "web_process_ended"},
    WarningEvent{Warning::web_process_cannot_stay_up, "web_process_cannot_stay_up"},
    WarningEvent{Warning::not_responding_shown, "not_responding_shown"},
    WarningEvent{Warning::unresponsive_process_ended, "unresponsive_process_ended"},
    WarningEvent{Warning::server_silent, "server_silent"},
    WarningEvent{Warning::menu_key_unknown, "menu_key_unknown"},
    WarningEvent{Warning::menu_key_without_action, "menu_key_without_action"},
    WarningEvent{Warning::menu_key_page_late, "menu_key_page_late"},
    WarningEvent{Warning::menu_bar_key_first, "menu_bar_key_first"},
    WarningEvent{Warning::screen_keeping_unavailable, "screen_keeping_unavailable"},
    WarningEvent{Warning::screen_release_failed, "screen_release_failed"},
    WarningEvent{Warning::failed_start_page, "failed_start_page"},
    WarningEvent{Warning::not_isolated_refused, "not_isolated_refused"},
    WarningEvent{Warning::shared_memory_unavailable, "shared_memory_unavailable"},
    WarningEvent{Warning::hidden_page_slowed, "hidden_page_slowed"},
};

namespace detail {
consteval bool warning_table_in_order() {
  for (std::size_t i = 0; i < kWarningEvents.size(); ++i) {
    if (static_cast<std::size_t>(kWarningEvents[i].event) != i) return false;
  }
  return static_cast<std::size_t>(Warning::hidden_page_slowed) + 1 == kWarningEvents.size();
}
static_assert(warning_table_in_order(), "one row per event, in the enum's order");
}  // namespace detail

constexpr std::string_view warning_word(Warning event) {
  return kWarningEvents[static_cast<std::size_t>(event)].word;
}

namespace detail {
inline void write_warning(Warning event, std::initializer_list<std::string_view> detail) noexcept {
  const std::string_view word = warning_word(event);
  std::FILE* out = stderr;
  flockfile(out);
  std::fputs("talmire: ", out);
  std::fwrite(word.data(), 1, word.size(), out);
  bool first = true;
  for (const std::string_view part : detail) {
    if (part.empty()) continue;
    if (first) std::fputc(' ', out);
    first = false;
    std::fwrite(part.data(), 1, part.size(), out);
  }
  std::fputc('\n', out);
  funlockfile(out);
}
}  // namespace detail

// Writes "talmire: EVENT DETAIL" (no detail: "talmire: EVENT") and a newline
// to standard error as one line: lines of several threads never mix.
// Allocates nothing, so it serves where allocating has failed too.
inline void warn(Warning event, std::string_view detail = {}) noexcept {
  detail::write_warning(event, {detail});
}

// The same with a detail in parts, written one after the other.
inline void warn(Warning event, std::initializer_list<std::string_view> detail) noexcept {
  detail::write_warning(event, detail);
}

// The same with a number in the detail: BEFORE, the number, AFTER.
inline void warn(Warning event, std::string_view before, long long number,
                 std::string_view after) noexcept {
  std::array<char, 24> digits{};
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), number);
  detail::write_warning(
      event,
      {before,
       std::string_view(digits.data(), static_cast<std::size_t>(written.ptr - digits.data())),
       after});
}

}  // namespace talmire::shell
