// HalError: the error value of every hardware-access operation, and its display form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mirabex/hal/result.h"

namespace mirabex::hal {

enum class HalErrorKind : std::uint8_t {
    Unavailable = 0,  // not there, not reachable, cannot be started
    Denied = 1,       // Windows or a program refused or failed the request
    Invalid = 2,      // read but malformed, inconsistent or out of range
};

struct HalError {
    HalErrorKind kind = HalErrorKind::Unavailable;
    std::string message;

    static HalError unavailable(std::string message) { return {HalErrorKind::Unavailable, std::move(message)}; }
    static HalError denied(std::string message) { return {HalErrorKind::Denied, std::move(message)}; }
    static HalError invalid(std::string message) { return {HalErrorKind::Invalid, std::move(message)}; }

    friend bool operator==(const HalError&, const HalError&) = default;
};

// "ressource non disponible : ", "accès refusé : " or "données invalides : " then the message.
std::string hal_error_display(const HalError& error);
// The error whose display form `text` is, its kind taken from the prefix; nullopt when `text`
// starts with none of the three.
std::optional<HalError> hal_error_from_display(std::string_view text);

template <class T>
using HalResult = Result<T, HalError>;

inline Failure<HalError> unavailable(std::string message) { return {HalError::unavailable(std::move(message))}; }
inline Failure<HalError> denied(std::string message) { return {HalError::denied(std::move(message))}; }
inline Failure<HalError> invalid(std::string message) { return {HalError::invalid(std::move(message))}; }

}  // namespace mirabex::hal
