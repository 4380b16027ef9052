#pragma once
// A move-only callable wrapper, for standard libraries that lack
// std::move_only_function (libc++ 16, the one macOS ships among them).

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace talmire::shell {

template <class Signature>
class UniqueFunction;

namespace detail {
// A callable a UniqueFunction of the signature R(Args...) can hold.
template <class F, class Self, class R, class... Args>
concept UniqueFunctionTarget =
    !std::same_as<std::remove_cvref_t<F>, Self> &&
    !std::same_as<std::remove_cvref_t<F>, std::nullptr_t> &&
    // Invocable first: a type that holds a UniqueFunction (and so may be
    // made from one) is then ruled out before its own constructors are asked.
    std::is_invocable_r_v<R, std::decay_t<F>&, Args...> && std::move_constructible<std::decay_t<F>>;
}  // namespace detail

// Holds any move-constructible callable of the signature, including ones that
// cannot be copied (a lambda owning a unique_ptr). Empty when default-made,
// made from nullptr, or moved from; calling an empty one is undefined, as
// with std::move_only_function. The call is not const: the target may change.
template <class R, class... Args>
class UniqueFunction<R(Args...)> {
 public:
  UniqueFunction() noexcept = default;
  UniqueFunction(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor)

  template <detail::UniqueFunctionTarget<UniqueFunction, R, Args...> F>
  UniqueFunction(F&& target)  // NOLINT(google-explicit-constructor)
  {
    using Target = std::decay_t<F>;
    // A null function pointer or an empty std::function makes an empty wrapper.
    if constexpr (std::is_pointer_v<Target> || std::is_member_pointer_v<Target> ||
                  std::same_as<Target, std::function<R(Args...)>>) {
      if (!target) return;
    }
    holder_ = std::make_unique<Holder<Target>>(std::forward<F>(target));
  }

  UniqueFunction(UniqueFunction&&) noexcept = default;
  UniqueFunction& operator=(UniqueFunction&&) noexcept = default;
  UniqueFunction(const UniqueFunction&) = delete;
  UniqueFunction& operator=(const UniqueFunction&) = delete;
  UniqueFunction& operator=(std::nullptr_t) noexcept {
    holder_.reset();
    return *this;
  }
  ~UniqueFunction() = default;

  explicit operator bool() const noexcept { return holder_ != nullptr; }
  friend bool operator==(const UniqueFunction& f, std::nullptr_t) noexcept { return !f; }

  R operator()(Args... args) { return holder_->call(std::forward<Args>(args)...); }

 private:
  struct Base {
    Base() = default;
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;
    Base(Base&&) = delete;
    Base& operator=(Base&&) = delete;
    virtual ~Base() = default;
    virtual R call(Args&&... args) = 0;
  };
  template <class Target>
  struct Holder final : Base {
    template <class F>
    explicit Holder(F&& f) : target(std::forward<F>(f)) {}
    R call(Args&&... args) override {
      if constexpr (std::is_void_v<R>) {
        std::invoke(target, std::forward<Args>(args)...);
      } else {
        return std::invoke(target, std::forward<Args>(args)...);
      }
    }
    Target target;
  };

  std::unique_ptr<Base> holder_;
};

}  // namespace talmire::shell
