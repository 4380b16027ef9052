#pragma once
// Typed signal connection without GLib's casting macros. Every handler runs
// behind a guard: an exception never crosses back into GLib (which would end
// the process); it is reported on stderr and the signal gets the handler
// type's empty value (FALSE, nullptr), the toolkit's default. The handler is
// a template argument, so GLib's user data is the caller's own pointer and
// g_signal_handlers_disconnect_by_data(instance, data) finds the handlers.

#include <glib-object.h>

#include <exception>
#include <tuple>
#include <type_traits>

#include "shell/core/warning.hpp"

namespace talmire::shell::gtk {
namespace detail {

template <auto Handler, typename Type = decltype(Handler)>
struct GuardedSignal;

template <auto Handler, typename R, typename... Args>
struct GuardedSignal<Handler, R (*)(Args...)> {
  static_assert(sizeof...(Args) >= 1, "a signal handler takes its user data last");
  static_assert(
      std::is_same_v<std::tuple_element_t<sizeof...(Args) - 1, std::tuple<Args...>>, gpointer>,
      "a signal handler takes its user data last, as gpointer");

  // GLib calls this with the handler's own arguments and the user data.
  static R call(Args... args) noexcept {
    try {
      return Handler(args...);
    } catch (const std::exception& error) {
      warn(Warning::signal_handler_failed, error.what());
    } catch (...) {
      warn(Warning::signal_handler_failed);
    }
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

}  // namespace detail

template <auto Handler>
gulong connect_signal(gpointer instance, const char* signal, gpointer data,
                      GConnectFlags flags = static_cast<GConnectFlags>(0)) {
  using Guard = detail::GuardedSignal<Handler>;
  // GLib calls every handler through the generic callback type.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(&Guard::call), data,
                               nullptr, flags);
}

}  // namespace talmire::shell::gtk
