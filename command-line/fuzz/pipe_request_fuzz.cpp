// Feeds arbitrary request bytes to the service's request handling, with a backlight that only
// checks what it is asked; every reply must stay one well-formed line that fits one read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mirabex/hal/text.h"
#include "service/pipe_request.h"

namespace {

using mirabex::hal::HalResult;
using mirabex::hal::KeyboardSource;
using mirabex::hal::KeyboardStatus;

const mirabex::cli::BacklightActions backlight{
    [] { return HalResult<KeyboardStatus>(KeyboardStatus{true, KeyboardSource::Hid, 1, 2}); },
    [](std::uint8_t level) {
        if (level > 2) __builtin_trap();
        return HalResult<KeyboardStatus>(KeyboardStatus{true, KeyboardSource::Hid, level, 2});
    },
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string reply = mirabex::cli::handle_pipe_request(bytes, backlight);
    const bool one_line = reply.find('\n') == std::string::npos && reply.size() < mirabex::cli::kRequestLimit;
    if (!one_line || reply.rfind("{\"applied\":", 0) != 0 || reply.back() != '}' ||
        !mirabex::text::is_valid_utf8(reply)) {
        __builtin_trap();
    }
    return 0;
}
