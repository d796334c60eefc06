// Machines for the "this machine" tests: what the machine's own /proc, /sys and /dev say, read
// without the backend, and a laptop-like root (an Intel processor, a battery and its mains
// adapter, a DMI table, an msr device or not) that the backend reads through MIRABEX_LINUX_ROOT.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "mirabex/hal/roots.h"
#include "support/file_text.h"
#include "support/smbios_builder.h"

namespace mirabex::testing {

inline std::optional<std::string> read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first line of a sysfs attribute, without its line feed.
inline std::optional<std::string> read_attribute(const std::string& path) {
    auto text = read_text(path);
    if (!text) return std::nullopt;
    return text->substr(0, text->find('\n'));
}

// 0 when the file opens for reading, else the errno of the attempt.
inline int open_error(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

// The facts the tests hold the backend to, from the kernel's own files: cpuinfo and stat lines,
// the power-supply class through its attribute files (the backend reads uevent), the devices.
struct MachineFacts {
    std::string vendor;                 // vendor_id of the first processor
    std::size_t cpuinfo_processors = 0; // "processor" lines of cpuinfo
    std::size_t stat_cpus = 0;          // cpuN lines of /proc/stat
    bool power_supply_class = false;    // the class folder is there
    bool system_battery = false;        // a Battery that is present and not a device's (mouse, headset)
    std::string battery_status;         // status of the first such battery
    bool external_supply = false;       // any supply that is not a battery (Mains, USB)
    bool external_online = false;
    int msr_error = ENOENT;             // open_error of <dev>/cpu/0/msr
    int dmi_error = ENOENT;             // open_error of <sys>/firmware/dmi/tables/DMI
};

inline MachineFacts read_machine_facts(const hal::linux_backend::LinuxRoots& roots) {
    MachineFacts facts;
    if (auto cpuinfo = read_text(roots.proc + "/cpuinfo")) {
        std::size_t start = 0;
        while (start < cpuinfo->size()) {
            std::size_t end = cpuinfo->find('\n', start);
            if (end == std::string::npos) end = cpuinfo->size();
            const std::string line = cpuinfo->substr(start, end - start);
            start = end + 1;
            const auto colon = line.find(':');
            const std::string key = line.substr(0, line.find_first_of("\t:"));
            if (key == "processor") ++facts.cpuinfo_processors;
            if (key == "vendor_id" && facts.vendor.empty() && colon != std::string::npos)
                facts.vendor = line.substr(line.find_first_not_of(' ', colon + 1));
        }
    }
    if (auto stat = read_text(roots.proc + "/stat")) {
        for (std::size_t at = 0; (at = stat->find("\ncpu", at)) != std::string::npos; ++at)
            if (at + 4 < stat->size() && (*stat)[at + 4] >= '0' && (*stat)[at + 4] <= '9') ++facts.stat_cpus;
        if (stat->rfind("cpu", 0) == 0 && stat->size() > 3 && (*stat)[3] >= '0' && (*stat)[3] <= '9') ++facts.stat_cpus;
    }
    const std::filesystem::path supplies = roots.sys + "/class/power_supply";
    std::error_code error;
    facts.power_supply_class = std::filesystem::is_directory(supplies, error);
    if (facts.power_supply_class) {
        std::vector<std::filesystem::path> entries;
        for (const auto& entry : std::filesystem::directory_iterator(supplies, error)) entries.push_back(entry.path());
        std::sort(entries.begin(), entries.end());
        for (const auto& supply : entries) {
            const std::string type = read_attribute(supply / "type").value_or("");
            if (type == "Battery") {
                if (read_attribute(supply / "scope") == "Device" || read_attribute(supply / "present") == "0") continue;
                if (!facts.system_battery) facts.battery_status = read_attribute(supply / "status").value_or("");
                facts.system_battery = true;
            } else if (!type.empty()) {
                facts.external_supply = true;
                if (auto online = read_attribute(supply / "online"); online && *online != "0") facts.external_online = true;
            }
        }
    }
    facts.msr_error = open_error(roots.dev + "/cpu/0/msr");
    facts.dmi_error = open_error(roots.sys + "/firmware/dmi/tables/DMI");
    return facts;
}

// What the laptop root holds, for the tests that know it exactly.
namespace laptop {
inline constexpr double battery_watts = 7.25;
inline constexpr std::uint8_t battery_percent = 75;
inline constexpr double package_celsius = 58.0;  // TjMax 100 °C, 42 °C below it
inline constexpr const char* mtm = "20F6";
inline constexpr const char* display_name = "ThinkPad X260";
}  // namespace laptop

// Writes a laptop-like machine under `root`: four logical processors of an Intel Core, 8 GiB,
// a discharging battery beside its offline mains adapter and a wireless mouse's battery, two
// thermal zones, a ThinkPad X260's DMI table, and /dev/cpu/N/msr when `with_msr`.
inline void write_laptop_root(const std::filesystem::path& root, bool with_msr) {
    const auto file = [&root](const std::string& path, const std::string& text) {
        write_whole_file(root / path, text);
    };
    std::string cpuinfo;
    for (int cpu = 0; cpu < 4; ++cpu) {
        cpuinfo += "processor\t: " + std::to_string(cpu) +
                   "\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 78\n"
                   "model name\t: Intel(R) Core(TM) i5-6300U CPU @ 2.40GHz\nphysical id\t: 0\ncore id\t\t: " +
                   std::to_string(cpu / 2) + "\ncpu cores\t: 2\n\n";
    }
    file("proc/cpuinfo", cpuinfo);
    file("proc/stat",
         "cpu  84986 5 31572 623139 793 10 1216 7 0 0\n"
         "cpu0 21328 1 7506 155697 198 2 311 2 0 0\n"
         "cpu1 21643 1 7753 156170 224 3 288 2 0 0\n"
         "cpu2 21015 2 8157 155636 187 3 309 2 0 0\n"
         "cpu3 21000 1 8156 155636 184 2 308 1 0 0\n"
         "intr 12345 0 0\nctxt 999\nbtime 1700000000\n");
    file("proc/meminfo", "MemTotal:        8046780 kB\nMemFree:          812344 kB\nMemAvailable:    4518920 kB\n");
    for (int cpu = 0; cpu < 4; ++cpu) {
        const std::string base = "sys/devices/system/cpu/cpu" + std::to_string(cpu);
        file(base + "/topology/core_id", std::to_string(cpu / 2) + "\n");
        file(base + "/cpufreq/scaling_cur_freq", std::to_string(1800000 + 100000 * cpu) + "\n");
        file(base + "/cpufreq/cpuinfo_max_freq", "3000000\n");
    }
    // The kernel gives each supply both its uevent and one file per attribute.
    const auto supply = [&file](const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes) {
        std::string uevent = "POWER_SUPPLY_NAME=" + name + "\n";
        for (const auto& [key, value] : attributes) {
            std::string upper;
            for (const char c : key) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            uevent += "POWER_SUPPLY_" + upper + "=" + value + "\n";
            file("sys/class/power_supply/" + name + "/" + key, value + "\n");
        }
        file("sys/class/power_supply/" + name + "/uevent", uevent);
    };
    supply("AC", {{"type", "Mains"}, {"online", "0"}});
    supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"present", "1"}, {"technology", "Li-ion"},
                    {"cycle_count", "312"}, {"voltage_min_design", "11400000"}, {"voltage_now", "11893000"},
                    {"power_now", "7250000"}, {"energy_full_design", "23480000"}, {"energy_full", "20100000"},
                    {"energy_now", "15075000"}, {"capacity", "75"}});
    supply("hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}, {"capacity", "40"}});
    file("sys/class/thermal/thermal_zone0/type", "acpitz\n");
    file("sys/class/thermal/thermal_zone0/temp", "45000\n");
    file("sys/class/thermal/thermal_zone1/type", "x86_pkg_temp\n");
    file("sys/class/thermal/thermal_zone1/temp", "58000\n");
    file("sys/class/dmi/id/board_vendor", "LENOVO\n");
    file("sys/class/dmi/id/board_name", "20F6CTO1WW\n");

    SmbiosBuilder dmi;
    dmi.structure(0, bios_fields(), {"LENOVO", "R02ET74W (1.47 )", "01/14/2021"});
    dmi.structure(1, system_fields(), {"LENOVO", "20F6CTO1WW", "ThinkPad X260", "PC0ABCDE", "ThinkPad X260"});
    dmi.structure(2, {1, 2, 3, 4, 5}, {"LENOVO", "20F6CTO1WW", "SDK0J40697 WIN", "L1HF65E00AB", "Not Available"});
    dmi.end_of_table();
    file("sys/firmware/dmi/tables/DMI", std::string(dmi.bytes().begin(), dmi.bytes().end()));

    if (with_msr) {
        // The msr device reads register N at offset N: IA32_TEMPERATURE_TARGET (0x1A2) gives
        // TjMax 100 °C, IA32_THERM_STATUS (0x19C) a valid readout 42 °C below it.
        std::string registers(0x1A2 + 8, '\0');
        const auto put = [&registers](std::size_t at, std::uint64_t value) {
            for (int i = 0; i < 8; ++i) registers[at + i] = static_cast<char>(value >> (8 * i));
        };
        put(0x1A2, 0x00640000);
        put(0x19C, 0x882A0000);
        for (int cpu = 0; cpu < 4; ++cpu) file("dev/cpu/" + std::to_string(cpu) + "/msr", registers);
    } else {
        // What a kernel without the msr module shows: the cpuid device only.
        for (int cpu = 0; cpu < 4; ++cpu) file("dev/cpu/" + std::to_string(cpu) + "/cpuid", "");
    }
}

}  // namespace mirabex::testing
