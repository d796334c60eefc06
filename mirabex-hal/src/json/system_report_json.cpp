// How the system report and its records are laid out in JSON.
#include <algorithm>

#include "mirabex/hal/json_reader.h"
#include "mirabex/hal/system_report.h"

namespace mirabex::hal {

using json::field;

// Maps the system report's JSON onto C++ records and derives battery wear from the capacities
// read. Each shape pairs member pointers with JSON keys, and from_json hands the text to
// json::read, which works from the shape of SystemReport. The specializations stand before that
// call because C++ requires an explicit specialization to be declared before a use that would
// instantiate the template. The keys are separate strings, so renaming a member leaves the JSON
// format unchanged, while changing a key alters what is accepted.
template <>
struct json::RecordShape<CpuInfo> {
    static constexpr std::string_view name = "struct CpuInfo";
    static constexpr std::array fields = {field<&CpuInfo::name>("name"), field<&CpuInfo::cores>("cores"),
                                          field<&CpuInfo::threads>("threads"), field<&CpuInfo::max_mhz>("max_mhz")};
};

template <>
struct json::RecordShape<LogicalProcessorInfo> {
    static constexpr std::string_view name = "struct LogicalProcessorInfo";
    // The array's type and length are deduced from its entries, so adding a field needs no count.
    // Deduction also requires one common element type: `field` has to return the same type
    // whatever the member's type is.
    static constexpr std::array fields = {
        field<&LogicalProcessorInfo::name>("name"),
        field<&LogicalProcessorInfo::utilization_percent>("utilization_percent"),
        field<&LogicalProcessorInfo::frequency_mhz>("frequency_mhz"),
        field<&LogicalProcessorInfo::performance_percent>("performance_percent"),
    };
};

template <>
struct json::RecordShape<ProcessorTemperature> {
    static constexpr std::string_view name = "struct ProcessorTemperature";
    static constexpr std::array fields = {field<&ProcessorTemperature::name>("name"),
                                          field<&ProcessorTemperature::celsius>("celsius")};
};

// Has the same two keys as ProcessorTemperature but stays a record of its own, so a key added to
// one does not change the other.
template <>
struct json::RecordShape<ThermalZone> {
    static constexpr std::string_view name = "struct ThermalZone";
    static constexpr std::array fields = {field<&ThermalZone::name>("name"), field<&ThermalZone::celsius>("celsius")};
};

template <>
struct json::RecordShape<BatteryHealth> {
    static constexpr std::string_view name = "struct BatteryHealth";
    // Wear is not a key here: wear_percent() computes it from design_mwh and full_mwh, and cycles
    // plays no part in that.
    static constexpr std::array fields = {field<&BatteryHealth::design_mwh>("design_mwh"),
                                          field<&BatteryHealth::full_mwh>("full_mwh"),
                                          field<&BatteryHealth::cycles>("cycles")};
};

template <>
struct json::RecordShape<BatteryStatusInfo> {
    static constexpr std::string_view name = "struct BatteryStatusInfo";
    // The two directions have separate flags and separate rates, and the table sets no relation
    // between them.
    static constexpr std::array fields = {
        field<&BatteryStatusInfo::power_online>("power_online"),
        field<&BatteryStatusInfo::charging>("charging"),
        field<&BatteryStatusInfo::discharging>("discharging"),
        field<&BatteryStatusInfo::discharge_rate_mw>("discharge_rate_mw"),
        field<&BatteryStatusInfo::charge_rate_mw>("charge_rate_mw"),
    };
};

template <>
struct json::RecordShape<DeviceProblem> {
    static constexpr std::string_view name = "struct DeviceProblem";
    static constexpr std::array fields = {field<&DeviceProblem::name>("name"), field<&DeviceProblem::code>("code")};
};

template <>
struct json::RecordShape<PnpDevices> {
    static constexpr std::string_view name = "struct PnpDevices";
    static constexpr std::array fields = {field<&PnpDevices::total>("total"),
                                          field<&PnpDevices::problems>("problems")};
};

template <>
struct json::RecordShape<SystemEvent> {
    static constexpr std::string_view name = "struct SystemEvent";
    static constexpr std::array fields = {field<&SystemEvent::time>("time"), field<&SystemEvent::provider>("provider"),
                                          field<&SystemEvent::id>("id"), field<&SystemEvent::message>("message")};
};

template <>
struct json::RecordShape<SystemEvents> {
    static constexpr std::string_view name = "struct SystemEvents";
    static constexpr std::array fields = {field<&SystemEvents::week_count>("week_count"),
                                          field<&SystemEvents::recent>("recent")};
};

template <>
struct json::RecordShape<MemoryModule> {
    static constexpr std::string_view name = "struct MemoryModule";
    static constexpr std::array fields = {
        field<&MemoryModule::manufacturer>("manufacturer"),
        field<&MemoryModule::part_number>("part_number"),
        field<&MemoryModule::capacity_bytes>("capacity_bytes"),
        field<&MemoryModule::speed_mhz>("speed_mhz"),
        field<&MemoryModule::configured_mhz>("configured_mhz"),
        field<&MemoryModule::memory_type>("memory_type"),
    };
};

template <>
struct json::RecordShape<GpuInfo> {
    static constexpr std::string_view name = "struct GpuInfo";
    static constexpr std::array fields = {field<&GpuInfo::name>("name"), field<&GpuInfo::vram_bytes>("vram_bytes")};
};

template <>
struct json::RecordShape<Baseboard> {
    static constexpr std::string_view name = "struct Baseboard";
    static constexpr std::array fields = {field<&Baseboard::manufacturer>("manufacturer"),
                                          field<&Baseboard::product>("product")};
};

template <>
struct json::RecordShape<Disk> {
    static constexpr std::string_view name = "struct Disk";
    // Unlike a battery's, a disk's wear is read from the report as it stands. Wear and temperature
    // each have a reason key of their own, so one can be explained independently of the other.
    static constexpr std::array fields = {
        field<&Disk::model>("model"),
        field<&Disk::size_bytes>("size_bytes"),
        field<&Disk::media>("media"),
        field<&Disk::wear_percent>("wear_percent"),
        field<&Disk::temperature_celsius>("temperature_celsius"),
        field<&Disk::wear_reason>("wear_reason"),
        field<&Disk::temperature_reason>("temperature_reason"),
    };
};

template <>
struct json::RecordShape<SystemReport> {
    static constexpr std::string_view name = "struct SystemReport";
    // These are the top-level keys of the report. A new section needs an entry here as well as a
    // member in SystemReport, and a section that is a record needs its own RecordShape above this
    // one.
    static constexpr std::array fields = {
        field<&SystemReport::cpu>("cpu"),
        field<&SystemReport::logical_processors>("logical_processors"),
        field<&SystemReport::processor_temperatures>("processor_temperatures"),
        field<&SystemReport::power_plan>("power_plan"),
        field<&SystemReport::thermal_zones>("thermal_zones"),
        field<&SystemReport::battery>("battery"),
        field<&SystemReport::battery_status>("battery_status"),
        field<&SystemReport::devices>("devices"),
        field<&SystemReport::events>("events"),
        field<&SystemReport::memory>("memory"),
        field<&SystemReport::gpus>("gpus"),
        field<&SystemReport::disks>("disks"),
        field<&SystemReport::baseboard>("baseboard"),
    };
};

// Adds no range check or correction: a failure comes back as the reader's error string, and a
// success holds the values as read.
Result<SystemReport, std::string> SystemReport::from_json(std::string_view text) {
    return json::read<SystemReport>(text);
}

std::optional<double> BatteryHealth::wear_percent() const noexcept {
    // Wear is unknown without both capacities, and a design capacity of 0 would divide by zero. A
    // full capacity of 0 is still a value, and gives 100.
    if (!design_mwh || *design_mwh == 0 || !full_mwh) return std::nullopt;
    // Converting to double first avoids integer division, which would drop the fraction. With a
    // design of 50000 and a full capacity of 40000, the ratio is 0.8 and the wear 20.
    const double wear = (1.0 - static_cast<double>(*full_mwh) / static_cast<double>(*design_mwh)) * 100.0;
    // A battery can hold more than its design capacity: 52000 against 50000 gives about -4,
    // reported as 0.
    return std::clamp(wear, 0.0, 100.0);
}

}  // namespace mirabex::hal
