/*
 * Tests the decoding of per-core processor times and their pairing with core frequencies. Helpers
 * write both kinds of records as raw little-endian bytes, and the decoder joins them by position
 * in the list. The times decide how many cores come out; the frequencies are optional and may be
 * missing for some or all cores. Counts and lengths are varied on their own to show that neither a
 * reported count nor a returned length leads past the buffer or the 256-core limit.
 */
#include <gtest/gtest.h>

#include <vector>

#include "records/counter_records.h"
#include "records/little_endian.h"

namespace mirabex::hal::records {
namespace {

struct Perf {
    std::int64_t idle, kernel, user;
};

// The three times fill the first 24 bytes of each record. The rest, and any extra bytes at the
// end, are 0xEE, so reading a wrong offset gives a conspicuous value instead of a plausible zero.
std::vector<std::uint8_t> performance_records(const std::vector<Perf>& cores, std::size_t extra = 0) {
    std::vector<std::uint8_t> bytes(cores.size() * performance_record_size + extra, 0xEE);
    for (std::size_t i = 0; i < cores.size(); ++i) {
        store_le(std::span(bytes), i * performance_record_size, cores[i].idle);
        store_le(std::span(bytes), i * performance_record_size + 8, cores[i].kernel);
        store_le(std::span(bytes), i * performance_record_size + 16, cores[i].user);
    }
    return bytes;
}

// The constant maximum of 4800 differs from the frequencies used in the tests, so a decoder
// reading the wrong field is caught.
std::vector<std::uint8_t> power_records(const std::vector<std::uint32_t>& mhz) {
    std::vector<std::uint8_t> bytes(mhz.size() * power_record_size, 0);
    for (std::size_t i = 0; i < mhz.size(); ++i) {
        store_le(std::span(bytes), i * power_record_size, static_cast<std::uint32_t>(i));  // Number
        store_le(std::span(bytes), i * power_record_size + 4, std::uint32_t{4800});          // MaxMhz
        store_le(std::span(bytes), i * power_record_size + 8, mhz[i]);                      // CurrentMhz
    }
    return bytes;
}

TEST(PerCoreRecords, CountFollowsTheReturnedLength) {
    struct Case {
        std::uint64_t returned;
        std::size_t count;
    };
    // Records are 48 bytes and a partial one does not count: 100 bytes hold 2. The count stops at
    // 256, which 12288 bytes reach exactly and 300 records exceed.
    for (const Case c : {Case{48, 1}, Case{100, 2}, Case{96, 2}, Case{12288, 256}, Case{48ull * 300, 256}}) {
        auto count = performance_record_count(c.returned);
        ASSERT_TRUE(count.ok()) << c.returned;
        EXPECT_EQ(*count, c.count) << c.returned;
    }
    // Less than one whole record is an error, not an empty list.
    for (std::uint64_t returned : {0ull, 47ull}) {
        EXPECT_EQ(performance_record_count(returned).error(), HalError::unavailable("aucun cœur logique rapporté"));
    }
}

TEST(PerCoreRecords, TimesAreClampedAndJoinedWithFrequenciesByPosition) {
    // Negative times become 0 while INT64_MAX is kept. The 20 trailing bytes add no core. The
    // second core's frequency of 0 means unknown and comes out absent, without shifting the third
    // core's 3100.
    const auto perf = performance_records({{-5, 0, 1}, {1000, 3000, 700}, {INT64_MAX, -1, 0}}, 20);
    const auto power = power_records({2400, 0, 3100});
    const auto cores = decode_core_counters(perf, 3, power);
    ASSERT_EQ(cores.size(), 3u);
    EXPECT_EQ(cores[0], (CoreCounters{2400, 0, 0, 1}));
    EXPECT_EQ(cores[1], (CoreCounters{std::nullopt, 1000, 3000, 700}));
    EXPECT_EQ(cores[2], (CoreCounters{3100, static_cast<std::uint64_t>(INT64_MAX), 0, 0}));
}

TEST(PerCoreRecords, FailedPowerQueryLeavesEveryFrequencyAbsent) {
    const auto perf = performance_records({{1, 2, 3}, {4, 5, 6}});
    // An empty span stands for the failed power query; the times must still be decoded.
    const auto cores = decode_core_counters(perf, 2, {});
    ASSERT_EQ(cores.size(), 2u);
    for (const auto& core : cores) EXPECT_FALSE(core.current_mhz.has_value());
    EXPECT_EQ(cores[1].user, 6u);
}

TEST(PerCoreRecords, ShortPowerListOnlyCoversItsOwnEntries) {
    const auto perf = performance_records({{1, 2, 3}, {4, 5, 6}});
    const auto cores = decode_core_counters(perf, 2, power_records({1800}));
    EXPECT_EQ(cores[0].current_mhz, 1800u);
    EXPECT_FALSE(cores[1].current_mhz.has_value());
}

TEST(PerCoreRecords, CountNeverReadsPastTheBuffer) {
    const auto perf = performance_records({{1, 2, 3}});
    // Five cores are claimed but the buffer holds one record, and the buffer wins.
    EXPECT_EQ(decode_core_counters(perf, 5, {}).size(), 1u);
}

TEST(PerCoreRecords, StatusMessageIsLowerCaseHex) {
    EXPECT_EQ(per_core_query_failed(static_cast<std::int32_t>(0xC0000004u)),
              HalError::unavailable("compteurs par cœur indisponibles (NTSTATUS 0xc0000004)"));
}

}  // namespace
}  // namespace mirabex::hal::records
