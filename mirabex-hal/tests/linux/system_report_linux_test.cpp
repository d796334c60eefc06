/*
 * Lays out small sys and proc trees in a temporary folder and checks the JSON report the collector
 * makes of them. The fixture points the collector's four roots below that folder, so a test first
 * writes the files it needs and then calls collect(), which reads the tree as it stands at that
 * moment. The ordered JSON type keeps keys as written, so the comparisons of dumped text check
 * their order as well as their values.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "linux/system_report_linux.h"
#include "mirabex/hal/native.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace mirabex::hal::linux_backend {
namespace {

using Json = nlohmann::ordered_json;

class ReportTree : public ::testing::Test {
protected:
    // Tests give paths whose folders do not exist yet, so this relies on write_whole_file making
    // them.
    void file(const std::string& path, const std::string& text) {
        testing::write_whole_file(std::filesystem::path(root.path()) / path, text);
    }
    void folder(const std::string& path) { std::filesystem::create_directories(std::filesystem::path(root.path()) / path); }
    // Text that is not valid JSON throws in parse and so fails the test.
    Json collect() { return Json::parse(collect_system_report_json(roots)); }

    // Must stay declared before the roots, which are built from its path.
    testing::TempDir root;
    LinuxRoots roots{root.path() + "/sys", root.path() + "/proc", root.path() + "/dev", root.path() + "/run"};
};

std::vector<std::string> keys(const Json& object) {
    std::vector<std::string> out;
    for (const auto& item : object.items()) out.push_back(item.key());
    return out;
}

TEST_F(ReportTree, EmptyMachineGivesAnEmptyButValidDocument) {
    // Not even the four root folders exist here; sections without a source are left out, not
    // written as null.
    const Json report = collect();
    // Only the adapters are always written, as the Windows script does.
    EXPECT_EQ(report.dump(), R"({"gpus":[]})");
}

TEST_F(ReportTree, LaptopTree) {
    // Three processors share package 0 with core ids 0, 0 and 1, hence 2 cores and 3 threads.
    file("proc/cpuinfo",
         "processor\t: 0\nmodel name\t: Intel(R) Core(TM) i7-1185G7 @ 3.00GHz\nphysical id\t: 0\ncore id\t\t: 0\n\n"
         "processor\t: 1\nmodel name\t: Intel(R) Core(TM) i7-1185G7 @ 3.00GHz\nphysical id\t: 0\ncore id\t\t: 0\n\n"
         "processor\t: 2\nmodel name\t: Intel(R) Core(TM) i7-1185G7 @ 3.00GHz\nphysical id\t: 0\ncore id\t\t: 1\n\n");
    for (int cpu : {0, 1, 2, 10}) folder("sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology");
    // Frequencies are in kHz: 4800000 becomes 4800 MHz, and cpu1's 1800000 becomes 1800.
    file("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "4800000\n");
    file("sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq", "1800000\n");
    folder("sys/devices/system/cpu/cpu3");  // offline: no topology
    // Temperatures are in thousandths of a degree, and a half is not rounded up: 30050 gives 30.0
    // and 61250 gives 61.2.
    file("sys/class/thermal/thermal_zone0/type", "acpitz\n");
    file("sys/class/thermal/thermal_zone0/temp", "30050\n");
    file("sys/class/thermal/thermal_zone1/type", "x86_pkg_temp\n");
    file("sys/class/thermal/thermal_zone1/temp", "61250\n");
    file("sys/class/power_supply/AC/uevent", "POWER_SUPPLY_TYPE=Mains\nPOWER_SUPPLY_ONLINE=0\n");
    // Micro-units become milli-units, so 57000000 is reported as 57000 mWh. A cycle count of 0 is
    // reported as null, not as zero cycles.
    file("sys/class/power_supply/BAT0/uevent",
         "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Discharging\nPOWER_SUPPLY_POWER_NOW=7250000\n"
         "POWER_SUPPLY_ENERGY_FULL_DESIGN=57000000\nPOWER_SUPPLY_ENERGY_FULL=51300000\n"
         "POWER_SUPPLY_ENERGY_NOW=30000000\nPOWER_SUPPLY_CYCLE_COUNT=0\n");
    file("sys/class/drm/card0/device/uevent", "DRIVER=i915\nPCI_ID=8086:9A49\n");
    // A connector of card0, which must not show up as a second adapter.
    file("sys/class/drm/card0-eDP-1/status", "connected\n");
    folder("sys/block/nvme0n1/device/hwmon/hwmon3");
    // Counted in sectors of 512 bytes: 1000215216 * 512 = 512110190592.
    file("sys/block/nvme0n1/size", "1000215216\n");
    file("sys/block/nvme0n1/device/model", "SAMSUNG MZVLB512HBJQ-000L7   \n");
    file("sys/block/nvme0n1/queue/rotational", "0\n");
    // The disk's temperature is cut to whole degrees: 38850 gives 38, where rounding would give
    // 39.
    file("sys/block/nvme0n1/device/hwmon/hwmon3/temp1_input", "38850\n");
    // A loop device has a size too, but must not be listed among the disks.
    file("sys/block/loop0/size", "8\n");
    file("sys/class/dmi/id/board_vendor", "LENOVO\n");
    file("sys/class/dmi/id/board_name", "20XW00A1US\n");

    const Json report = collect();
    EXPECT_EQ(keys(report), (std::vector<std::string>{"cpu", "logical_processors", "thermal_zones",
                                                      "processor_temperatures", "battery", "battery_status", "gpus",
                                                      "disks", "baseboard"}));
    EXPECT_EQ(report["cpu"].dump(),
              R"j({"name":"Intel(R) Core(TM) i7-1185G7 @ 3.00GHz","cores":2,"threads":3,"max_mhz":4800})j");
    ASSERT_EQ(report["logical_processors"].size(), 4u);
    EXPECT_EQ(report["logical_processors"][1].dump(),
              R"({"name":"0,1","utilization_percent":null,"frequency_mhz":1800,"performance_percent":null})");
    // Processors are ordered by number: ordered as text, cpu10 would come before cpu2 and this
    // entry would be "0,2".
    EXPECT_EQ(report["logical_processors"][3]["name"], "0,10");
    EXPECT_EQ(report["thermal_zones"].dump(), R"([{"name":"acpitz","celsius":30.0},{"name":"x86_pkg_temp","celsius":61.2}])");
    // One processor zone is still a list.
    EXPECT_EQ(report["processor_temperatures"].dump(), R"([{"name":"x86_pkg_temp","celsius":61.2}])");
    EXPECT_EQ(report["battery"].dump(), R"({"design_mwh":57000,"full_mwh":51300,"cycles":null})");
    EXPECT_EQ(report["battery_status"].dump(),
              R"({"power_online":false,"charging":false,"discharging":true,"discharge_rate_mw":7250,"charge_rate_mw":null})");
    EXPECT_EQ(report["gpus"].dump(), R"j([{"name":"i915 (8086:9a49)","vram_bytes":null}])j");
    EXPECT_EQ(report["disks"].dump(),
              R"([{"model":"SAMSUNG MZVLB512HBJQ-000L7","size_bytes":512110190592,"media":"SSD","wear_percent":null,)"
              R"("temperature_celsius":38,"wear_reason":"usure non publiée par ce disque","temperature_reason":null}])");
    EXPECT_EQ(report["baseboard"].dump(), R"({"manufacturer":"LENOVO","product":"20XW00A1US"})");
}

// Without a frequency driver (virtual machines) the highest clock /proc/cpuinfo gives stands in
// for the maximum; the driver's maximum wins when there is one, and a text that is no number is
// no clock.
TEST_F(ReportTree, MaximumClockWithoutAFrequencyDriver) {
    struct Case {
        const char* cpu_mhz[2];
        const char* driver_khz;  // nullptr: no cpufreq folder
        std::uint32_t max_mhz;
    };
    // The highest clock is rounded to the nearest MHz, so 2401.7 gives 2402 and 0.4 gives 0.
    // Without a usable clock the field is 0, not null.
    const Case cases[] = {
        {{"1995.312", "2401.7"}, nullptr, 2402},
        {{"1995.312", "2401.7"}, "4800000\n", 4800},
        {{"fast", ""}, nullptr, 0},
        {{"0.4", "-5"}, nullptr, 0},
    };
    for (const Case& c : cases) {
        // Removes the driver's file left by an earlier case, which would otherwise win in the next
        // ones; proc/cpuinfo is rewritten each time.
        std::filesystem::remove_all(root.path() + "/sys");
        file("proc/cpuinfo", std::string("processor\t: 0\ncpu MHz\t\t: ") + c.cpu_mhz[0] +
                                 "\n\nprocessor\t: 1\ncpu MHz\t\t: " + c.cpu_mhz[1] + "\n");
        if (c.driver_khz) file("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", c.driver_khz);
        EXPECT_EQ(collect()["cpu"]["max_mhz"], c.max_mhz) << c.cpu_mhz[0] << " " << c.cpu_mhz[1];
    }
}

}  // namespace
}  // namespace mirabex::hal::linux_backend
