// Builds the system-report JSON document from /proc/cpuinfo, cpufreq, thermal zones,
// power supplies, drm cards, block devices and the DMI identity files.
#include <dirent.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "linux/battery_linux.h"
#include "linux/file_linux.h"
#include "linux/system_report_linux.h"
#include "mirabex/hal/text.h"

namespace mirabex::hal::linux_backend {

namespace {

using Json = nlohmann::ordered_json;

// Gathers a description of the machine from the files under `roots` and serialises it as one JSON
// object. collect_system_report_json passes the report through the add_* helpers, which read small
// text files with read_trimmed and read_number and write their own keys. A source that is missing
// or malformed costs a key, a null or an empty value, not the whole report. Logical processors are
// counted first, because add_cpu falls back on that count.
std::vector<std::string> list_dir(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    // A folder that cannot be opened looks like an empty one, so callers can loop over the result
    // without a check of their own.
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// Opening follows symbolic links, which matters for sysfs entries such as "device" that are links
// to folders. A plain file, or a folder this process may not read, counts as absent.
bool dir_exists(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return false;
    ::closedir(dir);
    return true;
}

// Sorts "cpu10" after "cpu9".
std::vector<std::string> numbered(const std::vector<std::string>& names, std::string_view prefix) {
    std::vector<std::pair<unsigned long, std::string>> keyed;
    for (const auto& name : names) {
        // A name that is only the prefix, with no number after it, is dropped too.
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        unsigned long n = 0;
        const char* begin = name.data() + prefix.size();
        const auto [end, ec] = std::from_chars(begin, name.data() + name.size(), n);
        // The rest of the name must be digits to its end: this keeps "cpu0" but drops "cpufreq",
        // and keeps "card0" but drops connectors such as "card0-HDMI-A-1".
        if (ec != std::errc{} || end != name.data() + name.size()) continue;
        keyed.emplace_back(n, name);
    }
    // Pairs sort by number first; the name only settles equal numbers, such as "cpu1" and "cpu01".
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> out;
    for (auto& [n, name] : keyed) out.push_back(std::move(name));
    return out;
}

std::optional<std::string> read_trimmed(const std::string& path) {
    auto text = read_file_text(path, 64 * 1024);
    if (!text) return std::nullopt;
    return text::decode_utf8_lossy(text::trim(*text));
}

// The whole trimmed text must be one number that fits T. An empty file, "12 kB", a value out of
// range or a minus sign for an unsigned T gives nothing rather than a partial value.
template <class T>
std::optional<T> read_number(const std::string& path) {
    auto text = read_trimmed(path);
    if (!text) return std::nullopt;
    T value{};
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc{} || end != text->data() + text->size()) return std::nullopt;
    return value;
}

// Saturates instead of wrapping: 4294967296 becomes 4294967295, not 0.
std::uint32_t clamp_u32(std::uint64_t value) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, UINT32_MAX));
}

// Rounds to one decimal with ties to even, as the Windows script does.
double one_decimal(double value) { return std::nearbyint(value * 10.0) / 10.0; }

// The Windows script's words, plus "pkg" for Intel's x86_pkg_temp zone.
bool is_processor_zone(std::string_view name) {
    // Words match anywhere in the name and in either case, so "coretemp" counts through "core".
    for (std::string_view word : {"cpu", "processor", "package", "pkg", "core", "tctl", "tdie", "proc"})
        if (text::ascii_icontains(name, word)) return true;
    return false;
}

void add_cpu(Json& report, const LinuxRoots& roots, std::uint32_t logical) {
    auto cpuinfo = read_file_text(roots.proc + "/cpuinfo", 4 << 20);
    if (!cpuinfo) return;
    std::string name;
    std::uint32_t threads = 0;
    // Pairs of physical id and core id. Threads of one core collapse into one entry, while core 0
    // of two sockets stays two: 2 sockets of 2 cores with 2 threads each give 8 threads and 4
    // pairs. Each "core id" line is paired with the last "physical id" seen, so that line has to
    // come first.
    std::set<std::pair<std::string, std::string>> cores;
    std::string physical;
    double cpuinfo_mhz = 0.0;  // the highest clock the processors report, for kernels without cpufreq
    std::string_view rest(*cpuinfo);
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // A last line without a newline consumes all that is left, which ends the loop.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = text::trim(line.substr(0, colon));
        const std::string_view value = text::trim(line.substr(colon + 1));
        if (key == "processor") ++threads;
        else if (key == "model name" && name.empty()) name = text::decode_utf8_lossy(value);
        else if (key == "physical id") physical = std::string(value);
        else if (key == "core id") cores.emplace(physical, std::string(value));
        else if (key == "cpu MHz") {
            double mhz = 0.0;
            const auto [end_of_number, error] = std::from_chars(value.data(), value.data() + value.size(), mhz);
            // Infinite and NaN values are refused, so the maximum stays a finite number that can
            // be rounded below.
            if (error == std::errc{} && end_of_number != value.data() && std::isfinite(mhz) && mhz > cpuinfo_mhz)
                cpuinfo_mhz = mhz;
        }
    }
    // Without any "processor" line, the count of sysfs processors stands in.
    if (threads == 0) threads = logical;
    std::uint32_t max_mhz = 0;
    // cpufreq gives kHz: 4800000 becomes 4800 MHz. Only cpu0 is asked.
    if (auto khz = read_number<std::uint64_t>(roots.sys + "/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"))
        max_mhz = clamp_u32(*khz / 1000);
    // Virtual machines and kernels without a frequency driver have no cpufreq folder; the clock
    // that /proc/cpuinfo gives is then the best the machine says, rather than a 0 GHz maximum.
    if (max_mhz == 0 && cpuinfo_mhz >= 1.0)
        max_mhz = clamp_u32(static_cast<std::uint64_t>(std::llround(std::min(cpuinfo_mhz, 1e9))));
    // When cpuinfo gives no core ids, each thread is counted as a core.
    report["cpu"] = Json{{"name", name},
                         {"cores", cores.empty() ? threads : static_cast<std::uint32_t>(cores.size())},
                         {"threads", threads},
                         {"max_mhz", max_mhz}};
}

// Returns the number of entries written, which add_cpu may need as its thread count.
std::uint32_t add_logical_processors(Json& report, const LinuxRoots& roots) {
    const std::string base = roots.sys + "/devices/system/cpu";
    Json processors = Json::array();
    for (const std::string& cpu : numbered(list_dir(base), "cpu")) {
        // Offline processors have no topology folder.
        if (!dir_exists(base + "/" + cpu + "/topology")) continue;
        // "cpu12" is named "0,12". The fields set to null here keep every entry the same shape,
        // whether or not a clock can be read.
        Json entry{{"name", "0," + cpu.substr(3)}, {"utilization_percent", nullptr}, {"frequency_mhz", nullptr},
                   {"performance_percent", nullptr}};
        // Below 1000 kHz the division would give 0 MHz, so the field stays null.
        if (auto khz = read_number<std::uint64_t>(base + "/" + cpu + "/cpufreq/scaling_cur_freq"); khz && *khz >= 1000)
            entry["frequency_mhz"] = clamp_u32(*khz / 1000);
        processors.push_back(std::move(entry));
    }
    const auto count = static_cast<std::uint32_t>(processors.size());
    // With no processor found the key is left out, and the caller tests for it.
    if (count > 0) report["logical_processors"] = std::move(processors);
    return count;
}

void add_thermal_zones(Json& report, const LinuxRoots& roots) {
    const std::string base = roots.sys + "/class/thermal";
    if (!dir_exists(base)) return;
    Json zones = Json::array();
    Json processor = Json::array();
    for (const std::string& zone : numbered(list_dir(base), "thermal_zone")) {
        const auto type = read_trimmed(base + "/" + zone + "/type");
        const auto millidegrees = read_number<std::int64_t>(base + "/" + zone + "/temp");
        // A zone without a readable temperature is skipped, whereas one without a type is kept
        // under its folder name.
        if (!millidegrees) continue;
        // 45678 millidegrees become 45.7.
        Json entry{{"name", type.value_or(zone)}, {"celsius", one_decimal(static_cast<double>(*millidegrees) / 1000.0)}};
        // The entry is copied here before the next line moves it away; the other order would copy
        // an emptied value.
        if (is_processor_zone(entry["name"].get_ref<const std::string&>())) processor.push_back(entry);
        zones.push_back(std::move(entry));
    }
    // An existing but empty folder gives an empty list, while processor_temperatures appears only
    // when a zone matched.
    report["thermal_zones"] = std::move(zones);
    if (!processor.empty()) report["processor_temperatures"] = std::move(processor);
}

void add_battery(Json& report, const LinuxRoots& roots) {
    const auto supplies = read_power_supplies(roots);
    if (!supplies) return;
    const PowerSupply* battery = nullptr;
    // Only the first system battery is reported, even when there are several.
    for (const PowerSupply& s : *supplies)
        if (s.is_system_battery()) {
            battery = &s;
            break;
        }
    if (battery == nullptr) return;
    const auto design = battery->energy_full_design_uwh();
    const auto full = battery->energy_full_uwh();
    // Both capacities are needed for the health block; without them the status below is still
    // written.
    if (design && full) {
        // Microwatt-hours become milliwatt-hours: 57020000 gives 57020. Negative values are raised
        // to 0 first, since converting them to an unsigned type would be undefined.
        Json health{{"design_mwh", static_cast<std::uint64_t>(std::max(0.0, *design / 1000.0))},
                    {"full_mwh", static_cast<std::uint64_t>(std::max(0.0, *full / 1000.0))},
                    {"cycles", nullptr}};
        if (battery->cycle_count && *battery->cycle_count > 0)
            health["cycles"] = clamp_u32(static_cast<std::uint64_t>(*battery->cycle_count));
        report["battery"] = std::move(health);
    }
    bool online = false;
    // One online supply that is not a battery is enough to count as external power.
    for (const PowerSupply& s : *supplies)
        if (s.type != "Battery" && s.online.value_or(0) != 0) online = true;
    // Any other status, such as "Full", leaves both flags false and therefore both rates null.
    const bool charging = battery->status == "Charging";
    const bool discharging = battery->status == "Discharging";
    Json status{{"power_online", online},        {"charging", charging},       {"discharging", discharging},
                {"discharge_rate_mw", nullptr}, {"charge_rate_mw", nullptr}};
    // Less than 1 mW would be cut to 0, so the rate stays null instead; 12.5 W gives 12500.
    if (auto watts = battery->watts(); watts && *watts * 1000.0 >= 1.0) {
        const std::uint32_t milliwatts = clamp_u32(static_cast<std::uint64_t>(*watts * 1000.0));
        if (discharging) status["discharge_rate_mw"] = milliwatts;
        if (charging) status["charge_rate_mw"] = milliwatts;
    }
    report["battery_status"] = std::move(status);
}

void add_gpus(Json& report, const LinuxRoots& roots) {
    const std::string base = roots.sys + "/class/drm";
    Json gpus = Json::array();
    for (const std::string& card : numbered(list_dir(base), "card")) {
        const std::string device = base + "/" + card + "/device";
        auto uevent = read_file_text(device + "/uevent", 64 * 1024);
        if (!uevent) continue;
        std::string driver, pci_id;
        std::string_view rest(*uevent);
        while (!rest.empty()) {
            const auto end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            // rfind with position 0 only tests the start of the line, and 7 is the length of both
            // prefixes.
            if (line.rfind("DRIVER=", 0) == 0) driver = text::decode_utf8_lossy(line.substr(7));
            if (line.rfind("PCI_ID=", 0) == 0) pci_id = text::decode_utf8_lossy(line.substr(7));
        }
        // The driver names the card, or the folder name does without one: driver "amdgpu" with PCI
        // id "1002:73BF" gives "amdgpu (1002:73bf)".
        std::string name = driver.empty() ? card : driver;
        if (!pci_id.empty()) name += " (" + text::ascii_lowercase(pci_id) + ")";
        Json entry{{"name", name}, {"vram_bytes", nullptr}};
        // A size that is missing or zero leaves vram_bytes null.
        if (auto vram = read_number<std::uint64_t>(device + "/mem_info_vram_total"); vram && *vram > 0)
            entry["vram_bytes"] = *vram;
        gpus.push_back(std::move(entry));
    }
    // Written even when no card was found, as an empty list.
    report["gpus"] = std::move(gpus);
}

// Whole physical disks: those with a device behind them, not loop, RAM or mapper devices.
void add_disks(Json& report, const LinuxRoots& roots) {
    const std::string base = roots.sys + "/block";
    if (!dir_exists(base)) return;
    auto names = list_dir(base);
    // Directory order is not defined, so sorting keeps the list stable from one report to the
    // next.
    std::sort(names.begin(), names.end());
    Json disks = Json::array();
    for (const std::string& name : names) {
        const std::string disk = base + "/" + name;
        if (!dir_exists(disk + "/device")) continue;
        if (name.rfind("zram", 0) == 0 || name.rfind("loop", 0) == 0 || name.rfind("ram", 0) == 0) continue;
        // sysfs counts in 512-byte units whatever the disk's own block size: 1000215216 units are
        // 512110190592 bytes. An unreadable size is reported as 0.
        const auto sectors = read_number<std::uint64_t>(disk + "/size").value_or(0);
        std::string model = read_trimmed(disk + "/device/model").value_or("");
        if (model.empty()) model = name;
        const auto rotational = read_number<int>(disk + "/queue/rotational");
        Json entry{{"model", model},
                   {"size_bytes", sectors * 512},
                   {"media", nullptr},
                   {"wear_percent", nullptr},
                   {"temperature_celsius", nullptr},
                   {"wear_reason", "usure non publiée par ce disque"},
                   {"temperature_reason", "température non publiée par ce disque"}};
        // Media stays null when the flag cannot be read, rather than being taken for an SSD.
        if (rotational) entry["media"] = *rotational != 0 ? "HDD" : "SSD";
        // NVMe and drivetemp disks publish a hwmon sensor (millidegrees).
        for (const std::string& folder : {disk + "/device/hwmon", disk + "/device/device/hwmon"}) {
            for (const std::string& hwmon : numbered(list_dir(folder), "hwmon")) {
                auto millidegrees = read_number<std::int64_t>(folder + "/" + hwmon + "/temp1_input");
                // Readings under 1 °C, zero and negatives included, are passed over and the search
                // goes on. The upper bound keeps the cast within 32 bits; 38850 becomes 38, cut
                // and not rounded.
                if (millidegrees && *millidegrees >= 1000 && *millidegrees / 1000 <= INT32_MAX) {
                    entry["temperature_celsius"] = static_cast<std::int32_t>(*millidegrees / 1000);
                    // The reason is cleared together with setting the value, so exactly one of the
                    // two is null.
                    entry["temperature_reason"] = nullptr;
                    break;
                }
            }
            // The inner break leaves only the sensor loop; this one keeps the second folder from
            // replacing a value already found.
            if (!entry["temperature_celsius"].is_null()) break;
        }
        disks.push_back(std::move(entry));
    }
    report["disks"] = std::move(disks);
}

void add_baseboard(Json& report, const LinuxRoots& roots) {
    const std::string base = roots.sys + "/class/dmi/id";
    auto vendor = read_trimmed(base + "/board_vendor");
    auto product = read_trimmed(base + "/board_name");
    // One of the two files is enough; the other is then given as an empty string.
    if (!vendor && !product) return;
    report["baseboard"] = Json{{"manufacturer", vendor.value_or("")}, {"product", product.value_or("")}};
}

}  // namespace

std::string collect_system_report_json(const LinuxRoots& roots) {
    Json report = Json::object();
    // Collected apart from the report because the JSON type keeps insertion order: the count is
    // known before add_cpu runs, yet "cpu" still comes first in the output.
    Json logical;
    const std::uint32_t count = add_logical_processors(logical, roots);
    add_cpu(report, roots, count);
    if (logical.contains("logical_processors")) report["logical_processors"] = std::move(logical["logical_processors"]);
    add_thermal_zones(report, roots);
    add_battery(report, roots);
    add_gpus(report, roots);
    add_disks(report, roots);
    add_baseboard(report, roots);
    // Compact output with non-ASCII text left as UTF-8. Invalid bytes are replaced, where the
    // default handler would throw and lose the report.
    return report.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace mirabex::hal::linux_backend
