// Battery state and power status from the raw Windows records.
#include "records/battery_records.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "mirabex/hal/text.h"
#include "records/little_endian.h"

namespace mirabex::hal::records {

// Converting to double before multiplying avoids 32-bit overflow. 30000 of 45000 gives 66.67, and
// adding 0.5 then flooring yields 67; 52000 of 50000 gives 104, capped at 100 so the cast to a
// byte stays in range.
std::optional<std::uint8_t> battery_percent(std::uint32_t remaining, std::uint32_t maximum) {
    if (maximum == 0) return std::nullopt;
    double x = static_cast<double>(remaining) * 100.0 / static_cast<double>(maximum);
    if (x > 100.0) x = 100.0;
    x = std::floor(x + 0.5);
    if (x < 0.0) x = 0.0;
    return static_cast<std::uint8_t>(x);
}

std::optional<std::uint32_t> minutes_left(std::uint32_t estimated_seconds) {
    if (estimated_seconds == 0) return std::nullopt;
    // 60 seconds give 1 and 61 give 2. Testing the remainder avoids the wrap that adding 59 first
    // could cause near the top of the range.
    return estimated_seconds / 60 + (estimated_seconds % 60 != 0 ? 1 : 0);
}

HalResult<BatteryState> decode_battery_state(std::span<const std::uint8_t, battery_state_record_size> record) {
    const std::span<const std::uint8_t> bytes(record);
    // Presence is tested before the rate, so a machine without a battery gets its own message
    // rather than the one about unmeasured flow.
    if (bytes[1] == 0) return fail(no_battery());
    const auto rate = load_le<std::int32_t>(bytes, 16);
    BatteryState state;
    // The rate is signed, in milliwatts, and its sign gives the direction of flow. The magnitude
    // is kept either way: -12500 becomes 12.5 W, and the charging flag tells the two cases apart.
    state.discharge_watts = std::fabs(static_cast<double>(rate)) / 1000.0;
    // A zero rate is what Windows reports on mains: no power figure to show, whatever the charge.
    if (state.discharge_watts <= std::numeric_limits<double>::epsilon()) return fail(battery_flow_unmeasured());
    state.percent = battery_percent(load_le<std::uint32_t>(bytes, 12), load_le<std::uint32_t>(bytes, 8));
    state.minutes_left = minutes_left(load_le<std::uint32_t>(bytes, 20));
    state.charging = bytes[2] != 0;
    return state;
}

PowerStatus decode_power_status(std::span<const std::uint8_t, power_status_record_size> record) {
    const std::uint8_t ac_line = record[0];
    const std::uint8_t flag = record[1];
    const std::uint8_t life = record[2];
    PowerStatus status;
    if (ac_line == 0) status.ac_online = false;
    if (ac_line == 1) status.ac_online = true;
    // 255 also has bit 0x80 set, so it must be excluded first or an unknown state would read as
    // "no battery".
    if (flag != 255) status.battery_present = (flag & 0x80) == 0;
    if (life != 255) status.percent = life > 100 ? std::uint8_t{100} : life;
    return status;
}

// The cast keeps the bit pattern, so a negative status prints as its usual 0x8... or 0xC... form.
HalError battery_query_failed(std::int32_t status) {
    return HalError::unavailable("état de la batterie indisponible (NTSTATUS " +
                                 text::format_status_hex(static_cast<std::uint32_t>(status)) + ")");
}

HalError no_battery() { return HalError::unavailable("aucune batterie : la puissance secteur n'est pas exposée par Windows"); }

HalError battery_flow_unmeasured() {
    return HalError::unavailable("batterie sur secteur : consommation non mesurée par Windows");
}

}  // namespace mirabex::hal::records
