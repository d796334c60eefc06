// One request of the hardware service: the request bytes in, the compact KeyboardJson reply out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

// Builds the reply to the bytes of one request (at most kRequestLimit of them).
std::string handle_pipe_request(std::string_view bytes, const BacklightActions& backlight);

}  // namespace mirabex::cli
