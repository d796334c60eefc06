/*
 * Feeds kernel-style text to the Linux counter readers and checks the converted results: times in
 * 100 ns units, memory in bytes, clock rates in MHz and GPU load in percent. The parsers take a
 * string directly, while the readers take a LinuxRoots whose paths point into a temporary tree, so
 * the fixture files stand in for the host's /proc and /sys. Order matters in the fixture tests:
 * each reader first runs on an empty tree to pin its error, then files are added or overwritten
 * and it runs again.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "linux/counters_linux.h"
#include "linux/file_linux.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace mirabex::hal::linux_backend {
namespace {

// The gap at cpu1 makes list position and processor number differ, and cpu_bogus shares the prefix
// without being a processor, so three entries remain.
constexpr const char* proc_stat =
    "cpu  84986 5 31572 623139 793 10 1216 7 0 0\n"
    "cpu0 11328 0 3506 77697 38 0 511 0 0 0\n"
    "cpu2 10643 1 3753 78170 24 3 188 0 0 0\n"
    "intr 12345 0 0\n"
    "ctxt 999\n"
    "cpu_bogus 1 2 3 4\n";

TEST(LinuxCounters, ProcStatTicksBecomeWindowsTimes) {
    // At 100 ticks per second one tick is 10^7 / 100 = 100000 units.
    const auto lines = parse_proc_stat(proc_stat, 100);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].cpu, -1);
    // idle = idle + iowait; kernel = system + irq + softirq + idle; user = user + nice.
    EXPECT_EQ(lines[0].times, (SystemTimes{(623139 + 793) * 100000ull, (31572 + 10 + 1216 + 623139 + 793) * 100000ull,
                                           (84986 + 5) * 100000ull}));
    EXPECT_EQ(lines[2].cpu, 2);
    EXPECT_EQ(lines[2].times.user, 10644 * 100000ull);
    // A clock rate that does not divide 10^7 evenly stays exact.
    EXPECT_EQ(parse_proc_stat("cpu 3 0 0 0\n", 3)[0].times.user, 10'000'000u);
}

TEST(LinuxCounters, MeminfoInBytes) {
    auto memory = parse_meminfo("MemTotal:       16303412 kB\nMemFree:  1000 kB\nMemAvailable:   9876543 kB\n");
    ASSERT_TRUE(memory.ok());
    EXPECT_EQ(*memory, (MemoryStatus{16303412ull * 1024, 9876543ull * 1024}));
    // Without MemAvailable, MemFree supplies the available bytes; a missing MemTotal has no such
    // substitute and fails.
    EXPECT_EQ(parse_meminfo("MemTotal: 2048 kB\nMemFree: 1024 kB\n")->available_bytes, 1024u * 1024);
    EXPECT_EQ(parse_meminfo("MemFree: 1024 kB\n").error().kind, HalErrorKind::Invalid);
}

TEST(LinuxCounters, PerCoreListOnAFixtureTree) {
    testing::TempDir root;
    LinuxRoots roots;
    roots.proc = root.path() + "/proc";
    roots.sys = root.path() + "/sys";
    // The two readers report an absent file differently: Unavailable for stat, Denied for meminfo.
    EXPECT_EQ(read_per_core_counters(roots).error().kind, HalErrorKind::Unavailable);
    EXPECT_EQ(read_memory_status(roots).error().kind, HalErrorKind::Denied);

    testing::write_whole_file(roots.proc + "/stat", proc_stat);
    // The frequency is in kHz: 2400000 becomes 2400 MHz.
    testing::write_whole_file(roots.sys + "/devices/system/cpu/cpu2/cpufreq/scaling_cur_freq", "2400000\n");
    // An unreadable frequency costs this core only its MHz value; the whole read still succeeds.
    testing::write_whole_file(roots.sys + "/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "garbage\n");
    auto cores = read_per_core_counters(roots);
    ASSERT_TRUE(cores.ok());
    ASSERT_EQ(cores->size(), 2u);
    EXPECT_FALSE((*cores)[0].current_mhz.has_value());
    EXPECT_EQ((*cores)[1].current_mhz, 2400u);
    EXPECT_EQ((*cores)[1].idle, (78170 + 24) * 100000ull);

    // The library keeps the first 256 logical processors whatever the machine reports.
    std::string many = "cpu 1 2 3 4\n";
    // Each core's idle ticks equal its number, so a last entry of 255 ticks shows that cpu0 to
    // cpu255 were kept.
    for (int i = 0; i < 300; ++i) many += "cpu" + std::to_string(i) + " 0 0 0 " + std::to_string(i) + "\n";
    testing::write_whole_file(roots.proc + "/stat", many);
    cores = read_per_core_counters(roots);
    ASSERT_TRUE(cores.ok());
    ASSERT_EQ(cores->size(), 256u);
    EXPECT_EQ(cores->back().idle, 255 * 100000ull);

    // The aggregate line is not a core, so this gives an error instead of an empty list.
    testing::write_whole_file(roots.proc + "/stat", "cpu 1 2 3 4\nintr 0\n");
    EXPECT_EQ(read_per_core_counters(roots).error(), HalError::unavailable("aucun cœur logique rapporté"));
}

}  // namespace
}  // namespace mirabex::hal::linux_backend

#include "linux/gpu_linux.h"

namespace mirabex::hal::linux_backend {
namespace {

TEST(LinuxGpu, BusiestCardOnAFixtureTree) {
    testing::TempDir root;
    LinuxRoots roots;
    roots.sys = root.path() + "/sys";
    EXPECT_EQ(read_gpu_busy_percent(roots).error(), HalError::unavailable("aucun moteur GPU actif"));
    testing::write_whole_file(roots.sys + "/class/drm/card0/device/gpu_busy_percent", "17\n");
    testing::write_whole_file(roots.sys + "/class/drm/card1/device/gpu_busy_percent", "42\n");
    // A connector entry, not a card: counting it would make the result 99.
    testing::write_whole_file(roots.sys + "/class/drm/card1-DP-1/device/gpu_busy_percent", "99\n");
    testing::write_whole_file(roots.sys + "/class/drm/card2/device/gpu_busy_percent", "n/a\n");
    auto load = read_gpu_busy_percent(roots);
    ASSERT_TRUE(load.ok());
    // The highest readable card wins, 42 over 17, and card2's text is skipped without failing the
    // read.
    EXPECT_DOUBLE_EQ(*load, 42);
}

}  // namespace
}  // namespace mirabex::hal::linux_backend
