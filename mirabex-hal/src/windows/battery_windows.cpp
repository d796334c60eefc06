// Battery state and power status.
#include <windows.h>
#include <powrprof.h>

#include <array>
#include <cstring>

#include "mirabex/hal/native.h"
#include "records/battery_records.h"

namespace mirabex::hal {

// Fetches battery and power records from Windows and hands their raw bytes to the decoders in
// `records`. The size assertions stop the build if a system structure and its record differ in
// length.
HalResult<BatteryState> WindowsHardwareProvider::read_battery_state() {
    static_assert(sizeof(SYSTEM_BATTERY_STATE) == records::battery_state_record_size);
    std::array<std::uint8_t, records::battery_state_record_size> record{};
    const LONG status = CallNtPowerInformation(SystemBatteryState, nullptr, 0, record.data(),
                                               static_cast<ULONG>(record.size()));
    // Negative NTSTATUS values are errors; zero and above count as success.
    if (status < 0) return fail(records::battery_query_failed(status));
    return records::decode_battery_state(record);
}

HalResult<PowerStatus> WindowsHardwareProvider::read_power_status() {
    static_assert(sizeof(SYSTEM_POWER_STATUS) == records::power_status_record_size);
    SYSTEM_POWER_STATUS status{};
    // 255 means unknown in these three fields. Left at zero, a field the call did not fill would
    // read as unplugged or empty.
    status.ACLineStatus = 255;
    status.BatteryFlag = 255;
    status.BatteryLifePercent = 255;
    if (GetSystemPowerStatus(&status) == 0) return denied("GetSystemPowerStatus a échoué");
    std::array<std::uint8_t, records::power_status_record_size> record{};
    std::memcpy(record.data(), &status, record.size());
    return records::decode_power_status(record);
}

}  // namespace mirabex::hal
