// Result<T, E>: a value or an error, never both, never neither.
#pragma once

#include <cstdlib>
#include <type_traits>
#include <utility>
#include <variant>

namespace mirabex {

// Wraps an error so that it converts into any Result with that error type.
template <class E>
struct Failure {
    E error;
};

template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
    return {std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Result {
public:
    using value_type = T;
    using error_type = E;

    Result(const T& value) : state_(std::in_place_index<0>, value) {}
    Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <class U>
        requires std::is_constructible_v<E, U&&>
    Result(Failure<U>&& failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}
    template <class U>
        requires std::is_constructible_v<E, const U&>
    Result(const Failure<U>& failure) : state_(std::in_place_index<1>, failure.error) {}
    // Lets a value of a convertible type stand for T (a string literal for std::string, ...).
    template <class U>
        requires(!std::is_same_v<std::decay_t<U>, T> && !std::is_same_v<std::decay_t<U>, Result> &&
                 std::is_constructible_v<T, U &&> && !std::is_constructible_v<E, U &&>)
    Result(U&& value) : state_(std::in_place_index<0>, T(std::forward<U>(value))) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return checked_value(); }
    const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
    T&& value() && { return std::move(checked_value()); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & { return checked_error(); }
    const E& error() const& { return const_cast<Result*>(this)->checked_error(); }
    E&& error() && { return std::move(checked_error()); }

    template <class U>
    T value_or(U&& fallback) const& {
        return ok() ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback));
    }

private:
    T& checked_value() {
        if (!ok()) std::abort();  // reading the value of a failure is a broken invariant
        return std::get<0>(state_);
    }
    E& checked_error() {
        if (ok()) std::abort();
        return std::get<1>(state_);
    }

    std::variant<T, E> state_;
};

// Success without a value.
struct Unit {
    friend bool operator==(Unit, Unit) = default;
};

template <class E>
using Status = Result<Unit, E>;

}  // namespace mirabex
