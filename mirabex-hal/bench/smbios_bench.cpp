// Parsing a realistic laptop SMBIOS table (about 4 KiB, 90 structures) and building the identity.
#include <benchmark/benchmark.h>

#include "mirabex/hal/identity.h"
#include "mirabex/hal/smbios.h"
#include "support/smbios_builder.h"

namespace {

// Builds the input for both benchmarks below. In each structure the second argument gives the
// field bytes and the third the strings, which fields name by number counted from 1.
std::vector<std::uint8_t> laptop_table() {
    using mirabex::testing::SmbiosBuilder;
    SmbiosBuilder b;
    b.structure(0, mirabex::testing::bios_fields(), {"LENOVO", "N32ET86W (1.62 )", "03/14/2024"});
    b.structure(1, mirabex::testing::system_fields(),
                {"LENOVO", "20XW00A1US", "ThinkPad X1 Carbon Gen 9", "PF2ABCDE", "ThinkPad X1 Carbon Gen 9"});
    b.structure(2, {1, 2, 3, 4, 5}, {"LENOVO", "20XW00A1US", "SDK0J40697 WIN", "L1HF16M00AB", "Not Available"});
    // The 0 in the third byte names no string: SMBIOS numbers start at 1, so that field is absent.
    b.structure(3, {1, 0x0A, 0, 2, 3}, {"LENOVO", "None", "PF2ABCDE", "No Asset Information"});
    // Processor, caches, ports, slots, memory devices, OEM strings: what a real table is made of.
    b.structure(4, std::vector<std::uint8_t>(0x2C, 1), {"U3E1", "Intel(R) Corporation",
                                                       "11th Gen Intel(R) Core(TM) i7-1185G7 @ 3.00GHz",
                                                       "None", "None", "None"});
    for (int i = 0; i < 3; ++i) b.structure(7, std::vector<std::uint8_t>(0x17, 0), {"L1 Cache"});
    for (int i = 0; i < 12; ++i) b.structure(8, std::vector<std::uint8_t>(5, 1), {"USB 3.1 Type-C", "USB"});
    for (int i = 0; i < 4; ++i)
        b.structure(17, std::vector<std::uint8_t>(0x50, 2),
                    {"ChannelA-DIMM0", "BANK 0", "Samsung", "00000000", "None", "M471A1K43DB1-CWE"});
    // In this type the single byte is a count rather than a string number, so it must equal the
    // number of strings listed: 3.
    b.structure(11, {3}, {"This is the Intel Rapid Storage Technology", "Intel ME 15.0.35.2039",
                          "Lenovo BIOS configuration tag"});
    // Types from 128 up are left to vendors, and 0x85 is 133. These structures give the walk bulk
    // to step over.
    for (int i = 0; i < 60; ++i) b.structure(0x85, std::vector<std::uint8_t>(0x20, 0x55), {"OEM"});
    // Must come last, since the end marker closes the structure list.
    b.end_of_table();
    return b.bytes();
}

void BM_ParseSmbios(benchmark::State& state) {
    const auto table = laptop_table();
    for (auto _ : state) {
        auto record = mirabex::hal::parse_smbios(table);
        benchmark::DoNotOptimize(record);
    }
    // Each pass reads the whole table, so passes times size gives the throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * table.size()));
    state.counters["table_bytes"] = static_cast<double>(table.size());
}
BENCHMARK(BM_ParseSmbios);

// Times the parse again along with the identity; the difference from BM_ParseSmbios is roughly the
// cost of building the identity.
void BM_ReadIdentityFromTable(benchmark::State& state) {
    const auto table = laptop_table();
    for (auto _ : state) {
        auto record = mirabex::hal::parse_smbios(table);
        // The record is moved out, so each pass needs a fresh parse.
        auto identity = mirabex::hal::build_machine_identity(std::move(record).value());
        benchmark::DoNotOptimize(identity);
    }
}
BENCHMARK(BM_ReadIdentityFromTable);

}  // namespace
