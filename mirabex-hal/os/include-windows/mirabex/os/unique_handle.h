// The one owned handle of every component: one close, one rule for what holds no handle. Service
// manager handles are another type, closed by their own call, under the same rules.
#pragma once

#include <windows.h>

#include <utility>

namespace mirabex::os {

template <class Traits>
class UniqueResource {
public:
    using Type = typename Traits::Type;

    UniqueResource() noexcept = default;
    // Both values that Win32 calls return for "no handle" (null and INVALID_HANDLE_VALUE) are
    // held as null.
    explicit UniqueResource(Type handle) noexcept : handle_(Traits::holds(handle) ? handle : nullptr) {}
    UniqueResource(UniqueResource&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    ~UniqueResource() { reset(); }

    Type get() const noexcept { return handle_; }
    bool valid() const noexcept { return handle_ != nullptr; }
    explicit operator bool() const noexcept { return valid(); }
    // Gives the handle up to the caller, who closes it.
    Type release() noexcept { return std::exchange(handle_, nullptr); }
    // Closes what it holds and takes `handle`.
    void reset(Type handle = nullptr) noexcept {
        if (handle_ != nullptr) Traits::close(handle_);
        handle_ = Traits::holds(handle) ? handle : nullptr;
    }

private:
    Type handle_ = nullptr;
};

struct KernelHandleTraits {
    using Type = HANDLE;
    static bool holds(HANDLE handle) noexcept { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void close(HANDLE handle) noexcept { CloseHandle(handle); }
};

struct ServiceHandleTraits {
    using Type = SC_HANDLE;
    static bool holds(SC_HANDLE handle) noexcept { return handle != nullptr; }
    static void close(SC_HANDLE handle) noexcept { CloseServiceHandle(handle); }
};

using UniqueHandle = UniqueResource<KernelHandleTraits>;
using UniqueServiceHandle = UniqueResource<ServiceHandleTraits>;

}  // namespace mirabex::os
