// Processor times, per-core counters and physical memory from /proc and cpufreq.
#include "linux/counters_linux.h"

#include <unistd.h>

#include <charconv>
#include <cstdint>

#include "linux/file_linux.h"
#include "mirabex/hal/native.h"
#include "mirabex/hal/os_error.h"
#include "records/counter_records.h"

namespace mirabex::hal {

namespace linux_backend {

namespace {

// Reads memory totals, machine-wide processor times and per-core counters from procfs text, with
// core frequencies from sysfs. The read functions load a file under the given roots and pass its
// text to parse_meminfo or parse_proc_stat, which touch no files themselves. Both parsers consume
// their input through string views: next_line cuts one line off the front and next_number one
// field, so each call continues where the last stopped. The views point into the loaded text,
// which must outlive them. The provider methods at the end supply the system roots.
std::string_view next_line(std::string_view& text) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

// Skips spaces, then reads one unsigned decimal field; false at the end of the line.
bool next_number(std::string_view& line, std::uint64_t& value) {
    // On failure, overflow included, neither the line nor the value changes, so a caller's loop
    // stops at the first field that does not parse.
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const auto [end, ec] = std::from_chars(line.data() + i, line.data() + line.size(), value);
    if (ec != std::errc{}) return false;
    line.remove_prefix(static_cast<std::size_t>(end - line.data()));
    return true;
}

// Asked of the system once and then cached; 100 stands in when sysconf gives no positive answer,
// so it can serve as a divisor.
long clock_ticks() {
    static const long ticks = [] {
        const long value = ::sysconf(_SC_CLK_TCK);
        return value > 0 ? value : 100L;
    }();
    return ticks;
}

HalError proc_read_failed(const std::string& path, int code) {
    return HalError::denied("lecture de " + path + " impossible : " + os_error_text(code));
}

}  // namespace

// Only MemTotal is indispensable. If a key appears twice, the last readable value wins.
HalResult<MemoryStatus> parse_meminfo(std::string_view text) {
    std::optional<std::uint64_t> total, available, free;
    while (!text.empty()) {
        std::string_view line = next_line(text);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, colon);
        std::optional<std::uint64_t>* slot = key == "MemTotal"       ? &total
                                             : key == "MemAvailable" ? &available
                                             : key == "MemFree"      ? &free
                                                                     : nullptr;
        if (slot == nullptr) continue;
        line.remove_prefix(colon + 1);
        std::uint64_t kib = 0;
        // The kB suffix is left unread. "16384 kB" is stored as 16,777,216 bytes, and an
        // unreadable number leaves the slot as it was.
        if (next_number(line, kib)) *slot = kib * 1024;
    }
    if (!total) return invalid("/proc/meminfo sans MemTotal");
    // Must wait until the whole text is read, because MemFree may only stand in once MemAvailable
    // is known to be missing.
    if (!available) available = free;
    if (!available) return invalid("/proc/meminfo sans MemAvailable");
    return MemoryStatus{*total, *available};
}

std::vector<StatTimes> parse_proc_stat(std::string_view text, long ticks_per_second) {
    std::vector<StatTimes> out;
    const std::uint64_t hz = ticks_per_second > 0 ? static_cast<std::uint64_t>(ticks_per_second) : 100;
    // Whole seconds and the remainder are scaled apart, because multiplying the full tick count by
    // ten million first could overflow. At 100 Hz, 12345 ticks give 1,230,000,000 plus 4,500,000,
    // that is 123.45 seconds.
    const auto to_100ns = [hz](std::uint64_t ticks) { return ticks / hz * 10'000'000 + ticks % hz * 10'000'000 / hz; };
    while (!text.empty()) {
        std::string_view line = next_line(text);
        if (line.size() < 3 || line.substr(0, 3) != "cpu") continue;
        line.remove_prefix(3);
        int cpu = -1;
        // A space right after "cpu" marks the machine's total and keeps -1; otherwise a core
        // number must follow, or the line is skipped.
        if (!line.empty() && line[0] != ' ') {
            const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), cpu);
            if (ec != std::errc{} || cpu < 0) continue;
            line.remove_prefix(static_cast<std::size_t>(end - line.data()));
        }
        // user nice system idle iowait irq softirq steal ...
        std::uint64_t f[7] = {};
        int fields = 0;
        while (fields < 7 && next_number(line, f[fields])) ++fields;
        // The first four fields are required. Later ones that are missing stay zero and add
        // nothing to the sums.
        if (fields < 4) continue;
        // Waiting for I/O counts as idle. With fields 100 0 50 800 20 5 5, idle is 820, kernel 880
        // and user 100 ticks, so busy time is kernel plus user minus idle, or 160.
        const std::uint64_t idle = f[3] + f[4];
        StatTimes entry;
        entry.cpu = cpu;
        entry.times.idle = to_100ns(idle);
        entry.times.kernel = to_100ns(f[2] + f[5] + f[6] + idle);
        entry.times.user = to_100ns(f[0] + f[1]);
        out.push_back(entry);
    }
    return out;
}

HalResult<MemoryStatus> read_memory_status(const LinuxRoots& roots) {
    const std::string path = roots.proc + "/meminfo";
    auto text = read_file_text(path, 64 * 1024);
    if (!text) return fail(proc_read_failed(path, text.error()));
    return parse_meminfo(*text);
}

HalResult<SystemTimes> read_system_times(const LinuxRoots& roots) {
    const std::string path = roots.proc + "/stat";
    // The cap applies to the whole file even though one line is used; a larger file is an error,
    // not a truncated read.
    auto text = read_file_text(path, 1 << 20);
    if (!text) return fail(proc_read_failed(path, text.error()));
    // The machine line comes first; nothing after it is needed.
    const std::string_view all(*text);
    const auto lines = parse_proc_stat(all.substr(0, all.find('\n')), clock_ticks());
    // Guards against a first line that is missing, malformed or belongs to a single core.
    if (lines.empty() || lines.front().cpu != -1) return invalid("/proc/stat sans ligne cpu");
    return lines.front().times;
}

// Cores keep the order of the stat lines, and a core without a readable frequency is still
// returned with its times.
HalResult<std::vector<CoreCounters>> read_per_core_counters(const LinuxRoots& roots) {
    auto text = read_file_text(roots.proc + "/stat", 1 << 20);
    if (!text) return unavailable("compteurs par cœur indisponibles (" + os_error_text(text.error()) + ")");
    std::vector<CoreCounters> cores;
    std::string path;
    for (const StatTimes& line : parse_proc_stat(*text, clock_ticks())) {
        if (line.cpu < 0) continue;
        // Stops at the record limit, so cores beyond it are left out without an error.
        if (cores.size() == records::max_logical_processors) break;
        CoreCounters core;
        core.idle = line.times.idle;
        core.kernel = line.times.kernel;
        core.user = line.times.user;
        // Uses the number from the stat line, not the position in the result, because offline
        // cores leave gaps in the numbering.
        path = roots.sys + "/devices/system/cpu/cpu" + std::to_string(line.cpu) + "/cpufreq/scaling_cur_freq";
        if (auto khz = read_file_text(path, 64)) {
            std::uint64_t value = 0;
            std::string_view digits(*khz);
            // 2,400,000 kHz becomes 2400 MHz. Values under 1000 would round down to 0 MHz, so they
            // leave the frequency unset, and the upper bound keeps the cast from truncating.
            if (next_number(digits, value) && value >= 1000 && value / 1000 <= UINT32_MAX)
                core.current_mhz = static_cast<std::uint32_t>(value / 1000);
        }
        cores.push_back(core);
    }
    if (cores.empty()) return unavailable("aucun cœur logique rapporté");
    return cores;
}

}  // namespace linux_backend

HalResult<MemoryStatus> LinuxHardwareProvider::read_memory_status() {
    return linux_backend::read_memory_status(linux_backend::system_roots());
}

HalResult<SystemTimes> LinuxHardwareProvider::read_system_times() {
    return linux_backend::read_system_times(linux_backend::system_roots());
}

HalResult<std::vector<CoreCounters>> LinuxHardwareProvider::read_per_core_counters() {
    return linux_backend::read_per_core_counters(linux_backend::system_roots());
}

}  // namespace mirabex::hal
