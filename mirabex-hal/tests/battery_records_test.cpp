/*
 * Checks how raw Windows battery and power status bytes become percentages, minutes, watts and
 * optional flags. The battery tests start from a plausible discharging battery, change the fields
 * under test, lay them out as a little-endian record and decode that. The percentage and minute
 * rules are also tested alone, where rounding and limits are easier to see. Values that mean
 * "unknown" must come out absent, while a missing battery or a zero flow must fail the entire
 * reading.
 */
#include <gtest/gtest.h>

#include <array>

#include "records/battery_records.h"
#include "records/little_endian.h"

namespace mirabex::hal::records {
namespace {

// The defaults decode without error: half full, discharging, one hour left. A test therefore only
// sets what it is about.
struct Battery {
    std::uint8_t present = 1;
    std::uint8_t charging = 0;
    std::uint32_t max_capacity = 50000;
    std::uint32_t remaining = 25000;
    std::int32_t rate = -10000;
    std::uint32_t estimated_seconds = 3600;
};

// Four flag bytes come first, bytes 4 to 7 stay zero, and the 32-bit fields follow from offset 8.
// The rate is the signed one.
std::array<std::uint8_t, battery_state_record_size> record_of(const Battery& b) {
    std::array<std::uint8_t, battery_state_record_size> r{};
    r[0] = 1;  // AcOnLine: not read
    r[1] = b.present;
    r[2] = b.charging;
    r[3] = 1;  // Discharging: not read
    store_le(std::span(r), 8, b.max_capacity);
    store_le(std::span(r), 12, b.remaining);
    store_le(std::span(r), 16, b.rate);
    store_le(std::span(r), 20, b.estimated_seconds);
    return r;
}

TEST(BatteryRecord, PercentOfRemainingCapacity) {
    struct Case {
        std::uint32_t remaining, maximum;
        std::optional<std::uint8_t> percent;
    };
    // Rounding is to the nearest whole percent: 4999 of 10000 is 49.99 and gives 50, 50 of 10000
    // is 0.5 and gives 1, 5 of 10000 is 0.05 and gives 0. A zero maximum has no percentage. In the
    // last row the ratio is far beyond 8 bits, so the cap at 100 must be applied before narrowing.
    for (const Case c : {Case{4999, 10000, 50}, Case{10500, 10000, 100}, Case{4, 10000, 0}, Case{5, 10000, 0},
                         Case{50, 10000, 1}, Case{0, 0, std::nullopt}, Case{UINT32_MAX, 1, 100}}) {
        EXPECT_EQ(battery_percent(c.remaining, c.maximum), c.percent) << c.remaining << "/" << c.maximum;
    }
}

TEST(BatteryRecord, MinutesLeftRoundUp) {
    struct Case {
        std::uint32_t seconds;
        std::optional<std::uint32_t> minutes;
    };
    // A started minute counts as a full one, and zero seconds means no estimate. UINT32_MAX / 60
    // is 71582788.25, hence 71582789; adding 59 in 32 bits before dividing would wrap.
    for (const Case c : {Case{0, std::nullopt}, Case{59, 1}, Case{60, 1}, Case{61, 2}, Case{UINT32_MAX, 71582789}}) {
        EXPECT_EQ(minutes_left(c.seconds), c.minutes) << c.seconds;
    }
}

TEST(BatteryRecord, DecodesFlowChargeAndTime) {
    Battery discharging;
    // The rate is in milliwatts and negative while discharging; the result is its magnitude in
    // watts, so -12345 gives 12.345.
    discharging.rate = -12345;
    auto state = decode_battery_state(record_of(discharging));
    ASSERT_TRUE(state.ok());
    EXPECT_DOUBLE_EQ(state->discharge_watts, 12.345);
    EXPECT_EQ(state->percent, 50);
    EXPECT_EQ(state->minutes_left, 60u);
    EXPECT_FALSE(state->charging);

    Battery charging;
    charging.rate = 8000;
    charging.charging = 1;
    // Zero capacity and zero estimate only make the percentage and the minutes absent; the reading
    // itself still succeeds.
    charging.max_capacity = 0;
    charging.estimated_seconds = 0;
    state = decode_battery_state(record_of(charging));
    ASSERT_TRUE(state.ok());
    EXPECT_EQ(*state, (BatteryState{8.0, std::nullopt, std::nullopt, true}));

    Battery extreme;
    // INT32_MIN has no positive counterpart in 32 bits, so the magnitude has to be taken in a
    // wider type.
    extreme.rate = INT32_MIN;
    state = decode_battery_state(record_of(extreme));
    ASSERT_TRUE(state.ok());
    EXPECT_DOUBLE_EQ(state->discharge_watts, 2147483.648);
}

// The other fields keep their usable defaults in both cases, yet no partial state is returned.
TEST(BatteryRecord, NoBatteryOrNoFlowFailsTheWholeReading) {
    Battery absent;
    absent.present = 0;
    EXPECT_EQ(decode_battery_state(record_of(absent)).error(),
              HalError::unavailable("aucune batterie : la puissance secteur n'est pas exposée par Windows"));
    Battery on_mains;
    on_mains.rate = 0;
    EXPECT_EQ(decode_battery_state(record_of(on_mains)).error(),
              HalError::unavailable("batterie sur secteur : consommation non mesurée par Windows"));
    EXPECT_EQ(battery_query_failed(static_cast<std::int32_t>(0xC0000022u)).message,
              "état de la batterie indisponible (NTSTATUS 0xc0000022)");
}

TEST(PowerStatusRecord, UnknownValuesAreAbsent) {
    struct Case {
        std::uint8_t ac, flag, life;
        PowerStatus expected;
    };
    // A flag of 255 is unknown as a whole and must be tested before bit 128, which means no
    // battery: 254 also has that bit and gives false. AC values other than 0 and 1 are unknown. A
    // life of 255 is unknown too, while 150 is capped at 100.
    const Case cases[] = {
        {0, 8, 0, {false, true, 0}},
        {1, 1, 80, {true, true, 80}},
        {255, 255, 255, {std::nullopt, std::nullopt, std::nullopt}},
        {2, 128, 150, {std::nullopt, false, 100}},
        {1, 254, 100, {true, false, 100}},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, power_status_record_size> r{};
        r[0] = c.ac, r[1] = c.flag, r[2] = c.life, r[3] = 0;
        EXPECT_EQ(decode_power_status(r), c.expected) << int(c.ac) << " " << int(c.flag) << " " << int(c.life);
    }
}

}  // namespace
}  // namespace mirabex::hal::records
