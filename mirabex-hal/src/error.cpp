// Display form of HalError.
#include "mirabex/hal/error.h"

#include <array>
#include <utility>

namespace mirabex::hal {

namespace {

// Pairs error kinds with their display prefixes and uses the one table both ways, to build the
// display text and to recover kind and message from it. Text without a listed prefix gives
// nullopt, and a kind missing from the table would display its message alone.
constexpr std::array<std::pair<HalErrorKind, std::string_view>, 3> kPrefixes{{
    {HalErrorKind::Unavailable, "ressource non disponible : "},
    {HalErrorKind::Denied, "accès refusé : "},
    {HalErrorKind::Invalid, "données invalides : "},
}};

}  // namespace

std::string hal_error_display(const HalError& error) {
    std::string_view prefix;
    for (const auto& [kind, text] : kPrefixes) {
        if (kind == error.kind) prefix = text;
    }
    std::string out;
    out.reserve(prefix.size() + error.message.size());
    out.append(prefix).append(error.message);
    return out;
}

std::optional<HalError> hal_error_from_display(std::string_view text) {
    for (const auto& [kind, prefix] : kPrefixes) {
        if (text.starts_with(prefix)) return HalError{kind, std::string(text.substr(prefix.size()))};
    }
    return std::nullopt;
}

}  // namespace mirabex::hal
