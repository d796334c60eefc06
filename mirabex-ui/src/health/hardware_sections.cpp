/*
 * Turns a system report into label, value and source rows for the performance, temperature,
 * battery, device, event and hardware views, plus short summary texts. The build functions read
 * the report without changing it and fill a fresh result, so they can be called in any order.
 * Missing data is shown and not treated as an error: a missing value usually falls back to the not
 * available text, and a missing device or event record gives the no-data section. The text
 * functions at the end describe single devices for the lists.
 */
#include "health/hardware_sections.h"

#include <fmt/format.h>

#include "health/text_fill.h"
#include "mirabex/hal/identity.h"
#include "mirabex/hal/text.h"
#include "texts/ui_text_entries.h"

namespace mirabex::ui {

namespace {

constexpr std::string_view kProcessorSource = "Win32_Processor";
constexpr std::string_view kThermalZoneSource = "MSAcpi_ThermalZoneTemperature";
constexpr std::string_view kGraphicsSource = "Registre du pilote (HardwareInformation)";
constexpr std::string_view kPowerStatusSource = "GetSystemPowerStatus";
constexpr std::string_view kBatterySource = "BatteryStaticData, BatteryFullChargedCapacity, BatteryCycleCount";
constexpr std::string_view kPnpSource = "Win32_PnPEntity";
constexpr std::string_view kSystemLogSource = "Journal System (7 jours)";

std::string t(const UiTexts& texts, std::size_t entry) { return std::string(texts[entry]); }
std::string na(const UiTexts& texts) { return t(texts, ui_text::not_available_text); }
std::string number(std::uint64_t value) { return text::format_unsigned(value); }
std::string celsius(double value) { return fixed(value, 1) + " °C"; }
// Capacities arrive in milliwatt-hours: 45,500 is divided to 45.5 before it is formatted.
std::string watt_hours(std::uint64_t mwh) { return fixed(static_cast<double>(mwh) / 1000.0, 1) + " Wh"; }

// Uses decimal units, unlike memory sizes, which go through binary_gigabytes. The unit changes at
// exactly 10^12 bytes: 2,000,000,000,000 is divided to 2 and shown in To, while 512,000,000,000 is
// divided to 512 and shown in Go.
std::string disk_size(std::uint64_t bytes) {
    constexpr std::uint64_t tera = 1'000'000'000'000ULL;
    if (bytes >= tera) return fixed(static_cast<double>(bytes) / 1e12, 1) + " To";
    return fixed(static_cast<double>(bytes) / 1e9, 0) + " Go";
}

// The source is named even when the processor record is missing and the value is not available.
DiagnosticRow processor_row(const UiTexts& texts, std::size_t label, const hal::SystemReport& report) {
    return {t(texts, label), report.cpu ? report.cpu->name : na(texts), std::string(kProcessorSource)};
}

// Takes the processor itself and not the report, so the caller must first check that the record is
// there.
DiagnosticRow cores_threads_row(const UiTexts& texts, const hal::CpuInfo& cpu) {
    return {t(texts, ui_text::cores_threads_label), fmt::format("{} / {}", cpu.cores, cpu.threads),
            std::string(kProcessorSource)};
}

// Numbers the items from 1, so two disks get the disk label followed by 1 and 2. An absent list
// and an empty one look the same: a single unnumbered row with the not available text and no
// source. `describe` is called once per item and gives the row's value.
template <class Item, class Describe>
void append_device_list(std::vector<DiagnosticRow>& rows, const UiTexts& texts, std::size_t label,
                        const std::optional<std::vector<Item>>& items, std::string_view source, Describe describe) {
    if (!items || items->empty()) {
        rows.push_back({t(texts, label), na(texts), {}});
        return;
    }
    std::size_t n = 0;
    for (const Item& item : *items) {
        rows.push_back({fmt::format("{} {}", texts[label], ++n), describe(item), std::string(source)});
    }
}

// Sets the order of memory, graphics and disks for both hardware lists; a change here shows in
// both.
void append_device_lists(std::vector<DiagnosticRow>& rows, const UiTexts& texts, const hal::SystemReport& report) {
    append_device_list(rows, texts, ui_text::memory_module_label, report.memory, "Win32_PhysicalMemory",
                       memory_module_text);
    append_device_list(rows, texts, ui_text::hardware_graphics_card_label, report.gpus, kGraphicsSource, graphics_text);
    append_device_list(rows, texts, ui_text::disk_label, report.disks, "Get-PhysicalDisk", disk_text);
}

// Either cleaned string may be missing, so the separator appears only when both are there. One
// alone is returned as it is, and with neither the result is the same as for no board at all.
std::string motherboard_value(const UiTexts& texts, const std::optional<hal::Baseboard>& board) {
    if (!board) return na(texts);
    const auto manufacturer = hal::clean_smbios_string(board->manufacturer);
    const auto product = hal::clean_smbios_string(board->product);
    if (manufacturer && product) return fmt::format("{} · {}", *manufacturer, *product);
    if (manufacturer) return *manufacturer;
    if (product) return *product;
    return na(texts);
}

}  // namespace

// The first four rows are there whatever is missing; only the temperature and graphics parts grow
// with the report.
DiagnosticSection build_performance_rows(const UiTexts& texts, const hal::SystemReport& report) {
    DiagnosticSection section;
    auto& rows = section.rows;
    const auto& cpu = report.cpu;
    rows.push_back(processor_row(texts, ui_text::processor_label, report));
    // Unlike cores_threads_row, this keeps the row, as not available, when there is no processor
    // record.
    rows.push_back({t(texts, ui_text::cores_threads_label),
                    cpu ? fmt::format("{} / {}", cpu->cores, cpu->threads) : na(texts), std::string(kProcessorSource)});
    // The divisor is a floating-point value, so 4700 MHz becomes 4.7 and not 4.
    rows.push_back({t(texts, ui_text::max_frequency_label), cpu ? fixed(cpu->max_mhz / 1000.0, 2) + " GHz" : na(texts),
                    std::string(kProcessorSource)});
    rows.push_back({t(texts, ui_text::power_plan_label), report.power_plan.value_or(na(texts)), "Win32_PowerPlan"});

    // An empty list is handled like an absent one, so the label still appears once.
    if (report.processor_temperatures && !report.processor_temperatures->empty()) {
        for (const hal::ProcessorTemperature& zone : *report.processor_temperatures) {
            rows.push_back({fmt::format("{} {}", texts[ui_text::processor_temperature_label], zone.name),
                            celsius(zone.celsius), "ACPI thermal zones (not available on every PC)"});
        }
    } else {
        rows.push_back({t(texts, ui_text::processor_temperature_label), na(texts), std::string(kThermalZoneSource)});
    }

    // A card's name stands in the label and again in the value, since graphics_text starts with
    // it.
    if (report.gpus && !report.gpus->empty()) {
        for (const hal::GpuInfo& gpu : *report.gpus) {
            rows.push_back({fmt::format("{} {}", texts[ui_text::graphics_card_label], gpu.name), graphics_text(gpu),
                            std::string(kGraphicsSource)});
        }
    } else {
        rows.push_back({t(texts, ui_text::graphics_card_label), na(texts), std::string(kGraphicsSource)});
    }
    section.note = t(texts, ui_text::performance_note);
    return section;
}

// The register reading and the report's zones are independent: a failed reading puts its error in
// the note, and the zones are still listed.
DiagnosticSection build_cpu_temperature_rows(const UiTexts& texts, const hal::SystemReport& report,
                                             const hal::HalResult<double>& temperature) {
    DiagnosticSection section;
    if (temperature) {
        section.rows.push_back({t(texts, ui_text::msr_temperature_label), celsius(*temperature),
                                "MSR 0x1A2 / 0x19C · PawnIO (lecture seule)"});
        section.note = t(texts, ui_text::thermal_zones_note);
    } else {
        section.note =
            fill_template(texts[ui_text::msr_unavailable_note], hal::hal_error_display(temperature.error())) + " " +
            t(texts, ui_text::thermal_zones_note);
    }
    if (report.thermal_zones) extend_thermal_zone_rows(section.rows, *report.thermal_zones);
    // Rows can be empty here only after a failed reading. Just the rows are borrowed from the
    // no-data section, because assigning the whole section would wipe the note that explains the
    // failure.
    if (section.rows.empty()) section.rows = no_data_section(texts).rows;
    return section;
}

// Appends after whatever the list already holds; an empty zone list adds nothing.
void extend_thermal_zone_rows(std::vector<DiagnosticRow>& rows, const std::vector<hal::ThermalZone>& zones) {
    rows.reserve(rows.size() + zones.size());
    for (const hal::ThermalZone& zone : zones) {
        rows.push_back({zone.name, celsius(zone.celsius), std::string(kThermalZoneSource)});
    }
}

// Gives seven rows in a fixed order: three from the power status, then four from the report's
// battery record. Either input may be missing without affecting the rows of the other.
DiagnosticSection build_battery_rows(const UiTexts& texts, const std::optional<hal::PowerStatus>& power,
                                     const hal::SystemReport& report) {
    DiagnosticSection section;
    auto& rows = section.rows;
    const std::string status_source(kPowerStatusSource);

    // Starts as not available and is replaced only when both the power status and this field are
    // known. That keeps an unknown state apart from a known false, which reads as running on
    // battery. The next two values follow the same pattern.
    std::string mains = na(texts);
    if (power && power->ac_online) {
        mains = t(texts, *power->ac_online ? ui_text::power_supply_mains : ui_text::power_supply_battery);
    }
    rows.push_back({t(texts, ui_text::power_supply_label), std::move(mains), status_source});

    std::string present = na(texts);
    if (power && power->battery_present) present = t(texts, *power->battery_present ? ui_text::yes : ui_text::no);
    rows.push_back({t(texts, ui_text::battery_detected_label), std::move(present), status_source});

    std::string charge = na(texts);
    if (power && power->percent) charge = number(*power->percent) + " %";
    rows.push_back({t(texts, ui_text::battery_charge_label), std::move(charge), status_source});

    const std::string battery_source(kBatterySource);
    // A default record stands in for a missing battery, so the rows below need no second check. It
    // is a named local because the reference bound next must not outlive it.
    const hal::BatteryHealth none;
    const hal::BatteryHealth& battery = report.battery ? *report.battery : none;
    const auto wear = battery.wear_percent();
    rows.push_back({t(texts, ui_text::design_capacity_label),
                    battery.design_mwh ? watt_hours(*battery.design_mwh) : na(texts), battery_source});
    rows.push_back({t(texts, ui_text::full_charge_capacity_label),
                    battery.full_mwh ? watt_hours(*battery.full_mwh) : na(texts), battery_source});
    rows.push_back({t(texts, ui_text::wear_label), wear ? fixed(*wear, 0) + " %" : na(texts), battery_source});
    rows.push_back(
        {t(texts, ui_text::charge_cycles_label), battery.cycles ? number(*battery.cycles) : na(texts), battery_source});
    return section;
}

DiagnosticSection build_pnp_rows(const UiTexts& texts, const hal::SystemReport& report) {
    // No device record differs from a record without problems: the latter still shows both counts,
    // the second as 0.
    if (!report.devices) return no_data_section(texts);
    DiagnosticSection section;
    const hal::PnpDevices& devices = *report.devices;
    // Two count rows plus one per problem: three problems make five rows.
    section.rows.reserve(2 + devices.problems.size());
    section.rows.push_back({t(texts, ui_text::pnp_devices_label), number(devices.total), std::string(kPnpSource)});
    section.rows.push_back(
        {t(texts, ui_text::devices_in_error_label), number(devices.problems.size()), std::string(kPnpSource)});
    extend_pnp_problem_rows(section.rows, texts, devices.problems);
    return section;
}

// Adds to the caller's rows in the order of the problems, with the code in the value and not in
// the label.
void extend_pnp_problem_rows(std::vector<DiagnosticRow>& rows, const UiTexts& texts,
                             const std::vector<hal::DeviceProblem>& problems) {
    for (const hal::DeviceProblem& problem : problems) {
        rows.push_back({problem.name, fmt::format("{} {}", texts[ui_text::error_code_word], problem.code),
                        std::string(kPnpSource)});
    }
}

DiagnosticSection build_system_event_rows(const UiTexts& texts, const hal::SystemReport& report) {
    if (!report.events) return no_data_section(texts);
    DiagnosticSection section;
    const hal::SystemEvents& events = *report.events;
    section.rows.reserve(1 + events.recent.size());
    // The weekly count is read from its own field and is not the number of recent events listed
    // below it.
    section.rows.push_back(
        {t(texts, ui_text::week_errors_label), number(events.week_count), std::string(kSystemLogSource)});
    for (const hal::SystemEvent& event : events.recent) {
        // Time, provider and event id share the label, which leaves the value to the message
        // alone.
        section.rows.push_back({fmt::format("{} · {} ({})", event.time, event.provider, event.id), event.message,
                                std::string(kSystemLogSource)});
    }
    return section;
}

DiagnosticSection build_hardware_summary_rows(const UiTexts& texts, const hal::SystemReport& report) {
    DiagnosticSection section;
    section.rows.push_back(processor_row(texts, ui_text::hardware_processor_label, report));
    // Without a processor record this row is left out, whereas the performance section keeps it as
    // not available.
    if (report.cpu) section.rows.push_back(cores_threads_row(texts, *report.cpu));
    append_device_lists(section.rows, texts, report);
    return section;
}

// Returns bare rows without a note, and has the motherboard where the summary has cores and
// threads.
std::vector<DiagnosticRow> build_system_hardware_rows(const UiTexts& texts, const hal::SystemReport& report) {
    std::vector<DiagnosticRow> rows;
    rows.push_back(processor_row(texts, ui_text::hardware_processor_label, report));
    rows.push_back(
        {t(texts, ui_text::motherboard_label), motherboard_value(texts, report.baseboard), "Win32_BaseBoard"});
    append_device_lists(rows, texts, report);
    return rows;
}

HardwareSummaryTexts build_hardware_summary_texts(const UiTexts& texts, const hal::SystemReport& report) {
    HardwareSummaryTexts out;
    out.processor = report.cpu ? report.cpu->name : na(texts);

    if (report.memory && !report.memory->empty()) {
        std::uint64_t total = 0;
        // Points into the report, which outlives this call, so no string is copied during the
        // search. The first module that names a type speaks for the whole set; later types are not
        // compared.
        const std::string* type = nullptr;
        for (const hal::MemoryModule& module : *report.memory) {
            total = saturating_add(total, module.capacity_bytes);
            if (type == nullptr && module.memory_type) type = &*module.memory_type;
        }
        // Two modules of 8,589,934,592 bytes add up to 17,179,869,184, which goes to
        // binary_gigabytes, and the count shows 2.
        out.memory = fmt::format("{} Go · {} barrette(s)", binary_gigabytes(total), report.memory->size());
        if (type != nullptr) out.memory += " · " + *type;
    } else {
        out.memory = na(texts);
    }

    if (report.gpus && !report.gpus->empty()) {
        for (const hal::GpuInfo& gpu : *report.gpus) {
            // The separator goes in only once there is text before it: one card gives its name
            // alone, two give "A + B".
            if (!out.graphics.empty()) out.graphics += " + ";
            out.graphics += gpu.name;
        }
    } else {
        out.graphics = na(texts);
    }
    return out;
}

// Collects parts first so that an unknown one leaves no stray separator. Maker and part number
// share one part, the capacity is always present, and type and speed follow when known.
std::string memory_module_text(const hal::MemoryModule& module) {
    std::vector<std::string> parts;
    std::string maker;
    for (std::string_view word : {text::trim(module.manufacturer), text::trim(module.part_number)}) {
        // Skipping blank words here avoids a leading or doubled space when only one of the two is
        // filled in.
        if (word.empty()) continue;
        if (!maker.empty()) maker += ' ';
        maker += word;
    }
    if (!maker.empty()) parts.push_back(std::move(maker));
    parts.push_back(binary_gigabytes(module.capacity_bytes) + " Go");
    if (module.memory_type) parts.push_back(*module.memory_type);
    // The configured speed leads. With 4800 configured and 5600 as the module's speed the part
    // reads "4800 MHz (max 5600)"; if both are equal, or the second is missing, only the
    // configured one is shown. Without a configured speed the module's own is used.
    if (module.configured_mhz) {
        if (module.speed_mhz && *module.speed_mhz != *module.configured_mhz) {
            parts.push_back(fmt::format("{} MHz (max {})", *module.configured_mhz, *module.speed_mhz));
        } else {
            parts.push_back(fmt::format("{} MHz", *module.configured_mhz));
        }
    } else if (module.speed_mhz) {
        parts.push_back(fmt::format("{} MHz", *module.speed_mhz));
    }
    return fmt::format("{}", fmt::join(parts, " · "));
}

std::string disk_text(const hal::Disk& disk) {
    std::string out(text::trim(disk.model));
    out += " · ";
    out += disk_size(disk.size_bytes);
    // Only the exact strings SSD and HDD are shown; any other media value is left out.
    if (disk.media && (*disk.media == "SSD" || *disk.media == "HDD")) {
        out += " · ";
        out += *disk.media;
    }
    return out;
}

std::string graphics_text(const hal::GpuInfo& gpu) {
    // A video memory size of zero is treated like an unknown one and leaves just the name.
    if (gpu.vram_bytes && *gpu.vram_bytes != 0) return fmt::format("{} · {} Go", gpu.name, binary_gigabytes(*gpu.vram_bytes));
    return gpu.name;
}

}  // namespace mirabex::ui
