// The machine inventory carried by the system report: devices in error, recent System log
// errors, memory modules, graphics adapters, baseboard and physical disks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirabex::hal {

// A Plug and Play device whose Device Manager error code is not 0.
struct DeviceProblem {
    std::string name;
    std::uint32_t code = 0;
    friend bool operator==(const DeviceProblem&, const DeviceProblem&) = default;
};

struct PnpDevices {
    std::uint32_t total = 0;  // devices Windows lists
    std::vector<DeviceProblem> problems;
    friend bool operator==(const PnpDevices&, const PnpDevices&) = default;
};

struct SystemEvent {
    std::string time;  // "yyyy-MM-dd HH:mm"
    std::string provider;
    std::uint32_t id = 0;
    std::string message;  // first line only
    friend bool operator==(const SystemEvent&, const SystemEvent&) = default;
};

struct SystemEvents {
    std::uint32_t week_count = 0;     // critical and error events of the last 7 days
    std::vector<SystemEvent> recent;  // the ones selected among them, at most 15
    friend bool operator==(const SystemEvents&, const SystemEvents&) = default;
};

struct MemoryModule {
    std::string manufacturer;
    std::string part_number;
    std::uint64_t capacity_bytes = 0;
    std::optional<std::uint32_t> speed_mhz;
    std::optional<std::uint32_t> configured_mhz;
    std::optional<std::string> memory_type;  // "DDR3", "DDR4" or "DDR5"
    friend bool operator==(const MemoryModule&, const MemoryModule&) = default;
};

struct GpuInfo {
    std::string name;
    std::optional<std::uint64_t> vram_bytes;
    friend bool operator==(const GpuInfo&, const GpuInfo&) = default;
};

struct Baseboard {
    std::string manufacturer;
    std::string product;
    friend bool operator==(const Baseboard&, const Baseboard&) = default;
};

struct Disk {
    std::string model;
    std::uint64_t size_bytes = 0;
    std::optional<std::string> media;
    std::optional<std::uint32_t> wear_percent;
    std::optional<std::int32_t> temperature_celsius;
    std::optional<std::string> wear_reason;         // why `wear_percent` is absent
    std::optional<std::string> temperature_reason;  // why `temperature_celsius` is absent
    friend bool operator==(const Disk&, const Disk&) = default;
};

}  // namespace mirabex::hal
