// SystemReport: what the system-report collector prints as JSON, read in one piece.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirabex/hal/result.h"
#include "mirabex/hal/system_inventory.h"

namespace mirabex::hal {

struct CpuInfo {
    std::string name;
    std::uint32_t cores = 0;
    std::uint32_t threads = 0;
    std::uint32_t max_mhz = 0;
    friend bool operator==(const CpuInfo&, const CpuInfo&) = default;
};

struct LogicalProcessorInfo {
    std::string name;  // counter instance name
    std::optional<double> utilization_percent;
    std::optional<std::uint32_t> frequency_mhz;
    std::optional<double> performance_percent;
    friend bool operator==(const LogicalProcessorInfo&, const LogicalProcessorInfo&) = default;
};

// A thermal zone classed as a processor zone.
struct ProcessorTemperature {
    std::string name;
    double celsius = 0;
    friend bool operator==(const ProcessorTemperature&, const ProcessorTemperature&) = default;
};

struct ThermalZone {
    std::string name;
    double celsius = 0;
    friend bool operator==(const ThermalZone&, const ThermalZone&) = default;
};

struct BatteryHealth {
    std::optional<std::uint64_t> design_mwh;
    std::optional<std::uint64_t> full_mwh;
    std::optional<std::uint32_t> cycles;

    // Lost capacity in percent, 0 to 100; absent without both capacities or with a design of 0.
    std::optional<double> wear_percent() const noexcept;
    friend bool operator==(const BatteryHealth&, const BatteryHealth&) = default;
};

struct BatteryStatusInfo {
    std::optional<bool> power_online;
    std::optional<bool> charging;
    std::optional<bool> discharging;
    std::optional<std::uint32_t> discharge_rate_mw;
    std::optional<std::uint32_t> charge_rate_mw;
    friend bool operator==(const BatteryStatusInfo&, const BatteryStatusInfo&) = default;
};

// Every key is optional (the collector writes a key only when its query succeeded); an absent
// list and an empty one differ. The field order is that of the positional form.
struct SystemReport {
    std::optional<CpuInfo> cpu;
    std::optional<std::vector<LogicalProcessorInfo>> logical_processors;
    std::optional<std::vector<ProcessorTemperature>> processor_temperatures;
    std::optional<std::string> power_plan;
    std::optional<std::vector<ThermalZone>> thermal_zones;
    std::optional<BatteryHealth> battery;
    std::optional<BatteryStatusInfo> battery_status;
    std::optional<PnpDevices> devices;
    std::optional<SystemEvents> events;
    std::optional<std::vector<MemoryModule>> memory;
    std::optional<std::vector<GpuInfo>> gpus;
    std::optional<std::vector<Disk>> disks;
    std::optional<Baseboard> baseboard;

    // Reads a whole report; any fault anywhere fails it with the reader's message.
    static Result<SystemReport, std::string> from_json(std::string_view text);

    friend bool operator==(const SystemReport&, const SystemReport&) = default;
};

}  // namespace mirabex::hal
