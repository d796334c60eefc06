// The keyboard backlight client: the privileged service first (named pipe on Windows, Unix
// socket on Linux), else the embedded backlight script run in the caller's own account.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mirabex/hal/error.h"
#include "mirabex/hal/keyboard.h"
#include "mirabex/hal/process.h"

namespace mirabex::hal {

// Shared by the client and the service.
inline constexpr std::string_view kBacklightServiceName = "MirabexHal";
inline constexpr std::string_view kBacklightPipeName = R"(\\.\pipe\MirabexHal)";
// Below the run root (/run, or MIRABEX_LINUX_ROOT/run); the folder belongs to root.
inline constexpr std::string_view kBacklightSocketFolder = "mirabex";
inline constexpr std::string_view kBacklightSocketName = "hal.sock";
// The most a request or a reply line may hold, line feed included.
inline constexpr std::size_t kBacklightLineLimit = 4096;

// The service's replies about the request rather than the backlight, both error replies told
// apart by their reason. Busy: another request is being carried out, and the client runs its own
// script as when the service cannot be reached. Refused: the caller's account is not one the
// service serves; the reason goes on to say which.
inline constexpr std::string_view kBacklightBusyReason = "service occupé par une autre requête";
inline constexpr std::string_view kBacklightRefusalPrefix = "service réservé à ";

// The script's bound, in the service as in the caller's own fallback, and the client's bound on
// a whole exchange with the service. The service's work (reading the request, the script, the
// reply) must end before its client gives up, or a write that happened would be reported as
// failed: the margin covers everything the service does besides the script.
inline constexpr std::chrono::seconds kBacklightScriptTimeout{20};
inline constexpr std::chrono::seconds kBacklightExchangeTimeout{25};
inline constexpr std::chrono::seconds kBacklightServiceMargin{5};
static_assert(kBacklightScriptTimeout + kBacklightServiceMargin <= kBacklightExchangeTimeout);
// How long the client waits for the service to take its connection when every place is taken
// for a moment (a full backlog, every pipe instance connected) before it runs its own script.
inline constexpr std::chrono::milliseconds kBacklightConnectWait{1000};

// Where this platform's service listens: the pipe name, or the socket path below the run root.
std::string backlight_service_endpoint();

// The request line, line feed included: {"op":"keyboard_read"} or
// {"op":"keyboard_write","level":N} (only the exact mode "write" writes).
std::string keyboard_request_line(std::string_view mode, std::uint8_t level);

// Everything the exchange reaches, overridable by tests; the defaults are the real ones.
struct BacklightOptions {
    std::string endpoint;                        // empty: backlight_service_endpoint()
    // Tests: the server must be exactly this process. Otherwise it must be the MirabexHal
    // service or LocalSystem (Windows), or run as root (Linux).
    std::optional<std::uint32_t> trusted_server_pid;
    std::chrono::milliseconds exchange_timeout{kBacklightExchangeTimeout};
    // The shell's lookup and bound; its stop signal ends a running script at once.
    ProgramOptions script{.timeout = kBacklightScriptTimeout};
    std::string temp_folder;                     // empty: the system's temporary folder
    // nullopt: "framework" beside the executable; when running privileged, only a folder that
    // exists and that only the system and administrators can change (else none).
    std::optional<std::string> framework_folder;
};

// One request in `mode` ("write" or anything else, which reads): the service when it can be
// reached, else the script. Once the service was reached, its answer is final.
HalResult<KeyboardStatus> keyboard_backlight_exchange(std::string_view mode, std::uint8_t level,
                                                      const BacklightOptions& options = {});

// The script path alone: the service uses it to carry out a request with its own rights
// (its single pipe instance is held by the client it is answering).
HalResult<KeyboardStatus> keyboard_backlight_via_script(std::string_view mode, std::uint8_t level,
                                                        const BacklightOptions& options = {});

// Reads the level; writes one (levels above 2 are requested as 2) and returns the state after.
HalResult<KeyboardStatus> read_keyboard_backlight(const BacklightOptions& options = {});
HalResult<KeyboardStatus> write_keyboard_backlight(std::uint8_t level, const BacklightOptions& options = {});

}  // namespace mirabex::hal
