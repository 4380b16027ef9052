#pragma once
// Typed signal connection without GLib's casting macros. Every handler runs
// behind a guard: an exception never crosses back into GLib (which would end
// the process); it is reported on stderr and the signal gets the handler
// type's empty value (FALSE, nullptr), the toolkit's default.

#include <glib-object.h>

#include <cstddef>
#include <cstdio>
#include <exception>
#include <tuple>
#include <type_traits>
#include <utility>

namespace talmire::shell::gtk {
namespace detail {

template <typename Handler>
struct GuardedSignal;

template <typename R, typename... Args>
struct GuardedSignal<R (*)(Args...)> {
  static_assert(sizeof...(Args) >= 1, "a signal handler takes its user data last");
  static_assert(
      std::is_same_v<std::tuple_element_t<sizeof...(Args) - 1, std::tuple<Args...>>, gpointer>,
      "a signal handler takes its user data last, as gpointer");

  struct Closure {
    R (*handler)(Args...);
    gpointer data;
  };

  // GLib calls this with the closure as user data.
  static R call(Args... args) noexcept {
    return call_with(std::make_index_sequence<sizeof...(Args) - 1>{}, std::tuple<Args...>(args...));
  }

  template <std::size_t... I>
  static R call_with(std::index_sequence<I...> /*unused*/, std::tuple<Args...> args) noexcept {
    const auto* closure = static_cast<const Closure*>(std::get<sizeof...(Args) - 1>(args));
    try {
      return closure->handler(std::get<I>(args)..., closure->data);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "talmire: a signal handler failed: %s\n", error.what());
    } catch (...) {
      std::fputs("talmire: a signal handler failed\n", stderr);
    }
    if constexpr (!std::is_void_v<R>) return R{};
  }

  static void free(gpointer closure, GClosure* /*unused*/) noexcept {
    delete static_cast<Closure*>(closure);
  }
};

}  // namespace detail

template <typename Handler>
gulong connect_signal(gpointer instance, const char* signal, Handler* handler, gpointer data,
                      GConnectFlags flags = static_cast<GConnectFlags>(0)) {
  using Guard = detail::GuardedSignal<Handler*>;
  auto* closure = new typename Guard::Closure{handler, data};
  // GLib calls every handler through the generic callback type.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(&Guard::call), closure,
                               &Guard::free, flags);
}

}  // namespace talmire::shell::gtk
