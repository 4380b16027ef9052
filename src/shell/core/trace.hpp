#pragma once
// Timing lines for finding where the bridge's time goes, written to
// standard error when TALMIRE_BRIDGE_TRACE=1 is set; nothing otherwise.
// One line per span, read by the benchmark:
//   talmire-trace SIDE EVENT START_MS DURATION_MS
// with START_MS on the steady clock, which the benchmark shares.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace talmire::shell::trace {

inline bool enabled() noexcept {
  static const bool on = [] {
    const char* value = std::getenv("TALMIRE_BRIDGE_TRACE");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return on;
}

inline double now_ms() noexcept {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// `event` is a literal word; one write, so lines of several threads do not mix.
inline void line(const char* side, const char* event, double start_ms,
                 double duration_ms) noexcept {
  if (!enabled()) return;
  std::fprintf(stderr, "talmire-trace %s %s %.3f %.3f\n", side, event, start_ms, duration_ms);
}

// Times its own life.
class Span {
 public:
  Span(const char* side, const char* event) noexcept
      : side_(side), event_(event), start_(enabled() ? now_ms() : 0.0) {}
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;
  ~Span() {
    if (enabled()) line(side_, event_, start_, now_ms() - start_);
  }

 private:
  const char* side_;
  const char* event_;
  double start_;
};

}  // namespace talmire::shell::trace
