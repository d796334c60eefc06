// One request of the hardware service: the request bytes in, the compact KeyboardJson reply out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "mirabex/hal/error.h"
#include "mirabex/hal/keyboard.h"

namespace mirabex::cli {

// The largest request the service reads from one connection.
inline constexpr std::size_t kRequestLimit = 4096;

// How the service carries out a request (with its own rights, never through its own pipe).
struct BacklightActions {
    std::function<hal::HalResult<hal::KeyboardStatus>()> read;
    std::function<hal::HalResult<hal::KeyboardStatus>(std::uint8_t level)> write;
};

// The reply texts, without the line feed: seven keys in alphabetical order, no spaces.
std::string status_reply(const hal::KeyboardStatus& status);
std::string error_reply(std::string_view reason);

// The replies about the request itself: another one is being carried out, or the caller's account
// is not served (`who` says which accounts are, and which one asked).
std::string busy_reply();
std::string refusal_reply(std::string_view who);

// What a request asks of the backlight; the level is already limited to 2.
struct BacklightOperation {
    bool write = false;
    std::uint8_t level = 0;
    friend bool operator==(const BacklightOperation&, const BacklightOperation&) = default;
};

// The bytes of one request (at most kRequestLimit of them): the operation they ask for, or the
// reply to a request that asks for none (not UTF-8, unreadable, unknown operation, no level).
std::variant<BacklightOperation, std::string> parse_pipe_request(std::string_view bytes);

// The reply once `operation` was carried out with `backlight`.
std::string carry_out(const BacklightOperation& operation, const BacklightActions& backlight);

// Both steps at once: the reply to the bytes of one request.
std::string handle_pipe_request(std::string_view bytes, const BacklightActions& backlight);

}  // namespace mirabex::cli
