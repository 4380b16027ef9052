#pragma once
// Marks the work a thread does in place of a worker: a call the program
// says costs next to nothing, run where it arrived (the main thread). What
// such work asks of the transport must neither wait nor make anything
// large; the transport reads the mark to answer so.

#include <utility>

namespace talmire::shell {

class InPlace {
 public:
  InPlace() noexcept : outer_(std::exchange(active(), true)) {}
  InPlace(const InPlace&) = delete;
  InPlace& operator=(const InPlace&) = delete;
  ~InPlace() { active() = outer_; }

  // Whether the calling thread runs a call in place now.
  [[nodiscard]] static bool now() noexcept { return active(); }

 private:
  static bool& active() noexcept {
    thread_local bool value = false;
    return value;
  }
  bool outer_;
};

}  // namespace talmire::shell
