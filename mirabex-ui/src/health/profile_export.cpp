/*
 * Gathers the machine summary, the system report and the user's preferences into one JSON tree,
 * then writes it as text. One helper builds each larger section, build_profile_export joins them
 * under the top-level keys, and export_machine_profile turns the tree into a string or an error.
 * The helpers share no state and depend only on their arguments. An absent optional value becomes
 * null instead of dropping its key, so a reader can tell "unknown" from a key that does not exist.
 */
#include "health/profile_export.h"

#include <cmath>

#include "texts/ui_texts.h"

namespace mirabex::ui {

namespace {

using nlohmann::json;

// Only absence gives null: an optional that holds 0 or an empty string is written as 0 or "". Both
// arms are spelled as json because the conditional needs one common type.
template <class T>
json or_null(const std::optional<T>& value) {
    return value ? json(*value) : json(nullptr);
}

// Keeps an unread list apart from an empty one: no list gives null, a list without items gives [].
// The items keep their order.
template <class Item, class Convert>
json list_or_null(const std::optional<std::vector<Item>>& items, Convert convert) {
    if (!items) return nullptr;
    // A default-made json is null, and the loop would leave it so for an empty list; starting from
    // an array is what yields [].
    json array = json::array();
    for (const Item& item : *items) array.push_back(convert(item));
    return array;
}

// The members vary with the access method: "method" is written for each, and the alternatives
// tested below add their own fields. An alternative matching no branch yields "method" alone.
json access_object(const hal::Access& access) {
    json out = json::object();
    out["method"] = std::string(hal::access_method_name(access));
    // The lambda is compiled once per alternative, and if constexpr drops the branches that name
    // fields the alternative lacks; a plain if would not compile. decay_t strips the const
    // reference, without which no is_same_v test would match.
    std::visit(
        [&out](const auto& method) {
            using M = std::decay_t<decltype(method)>;
            if constexpr (std::is_same_v<M, hal::Access::Msr>) {
                out["address"] = method.address;
            } else if constexpr (std::is_same_v<M, hal::Access::Ec>) {
                out["offset"] = method.offset;
            } else if constexpr (std::is_same_v<M, hal::Access::Wmi>) {
                out["class"] = method.class_name;
                out["property"] = method.property;
            } else if constexpr (std::is_same_v<M, hal::Access::Acpi>) {
                out["path"] = method.path;
            }
        },
        access.method);
    return out;
}

json capability_object(const hal::Capability& capability) {
    json bounds = nullptr;
    // A braced list of pairs that each start with a string becomes an object: bounds of 0 to 100
    // give {"max": 100, "min": 0}.
    if (capability.bounds) bounds = {{"max", capability.bounds->max}, {"min", capability.bounds->min}};
    return {
        {"access", access_object(capability.access)},
        {"bounds", std::move(bounds)},
        {"confidence", std::string(hal::confidence_name(capability.confidence))},
        {"id", capability.id},
        {"label", capability.label},
        {"notes", or_null(capability.notes)},
        {"sources", capability.sources},
        {"validated_on", or_null(capability.validated_on)},
    };
}

// Draws on both sources: the baseboard comes from the system report, everything else from the
// summary.
json machine_object(const MachineSummary& m, const hal::SystemReport& report) {
    // Without a baseboard the whole member is null, not an object of null members. The cpu and
    // battery sections follow the same rule.
    json baseboard = nullptr;
    if (report.baseboard) {
        baseboard = {{"manufacturer", report.baseboard->manufacturer}, {"product", report.baseboard->product}};
    }
    // Starts as an array so that a machine without capabilities exports [] and not null.
    json capabilities = json::array();
    for (const hal::Capability& capability : m.capabilities) capabilities.push_back(capability_object(capability));
    return {
        {"backend", m.backend},
        {"baseboard", std::move(baseboard)},
        {"bios",
         {{"release_date", or_null(m.bios_release_date)},
          {"vendor", or_null(m.bios_vendor)},
          {"version", or_null(m.bios_version)}}},
        {"manufacturer", or_null(m.manufacturer)},
        {"model", or_null(m.model)},
        {"mtm", or_null(m.mtm)},
        {"profile",
         {{"capabilities", std::move(capabilities)},
          {"id", or_null(m.profile_id)},
          {"name", or_null(m.profile_name)},
          {"resolution", m.resolution},
          {"scope", or_null(m.scope)}}},
    };
}

json hardware_object(const hal::SystemReport& report) {
    json cpu = nullptr;
    if (report.cpu) {
        cpu = {{"cores", report.cpu->cores},
               {"max_mhz", report.cpu->max_mhz},
               {"name", report.cpu->name},
               {"threads", report.cpu->threads}};
    }
    return {
        {"cpu", std::move(cpu)},
        {"disks", list_or_null(report.disks,
                               [](const hal::Disk& d) -> json {
                                   // The lambda has to name json as its return type, since none
                                   // can be deduced from a braced list.
                                   return {{"media", or_null(d.media)}, {"model", d.model}, {"size_bytes", d.size_bytes}};
                               })},
        {"gpus", list_or_null(report.gpus,
                              [](const hal::GpuInfo& g) -> json {
                                  return {{"name", g.name}, {"vram_bytes", or_null(g.vram_bytes)}};
                              })},
        {"memory", list_or_null(report.memory,
                                [](const hal::MemoryModule& m) -> json {
                                    return {{"capacity_bytes", m.capacity_bytes},
                                            {"configured_mhz", or_null(m.configured_mhz)},
                                            {"manufacturer", m.manufacturer},
                                            {"memory_type", or_null(m.memory_type)},
                                            {"part_number", m.part_number},
                                            {"speed_mhz", or_null(m.speed_mhz)}};
                                })},
    };
}

// A null battery means the report holds none; a battery object with null members means that it
// holds one whose figures are partly unknown.
json power_object(const hal::SystemReport& report) {
    json battery = nullptr;
    if (report.battery) {
        battery = {{"cycles", or_null(report.battery->cycles)},
                   {"design_mwh", or_null(report.battery->design_mwh)},
                   {"full_mwh", or_null(report.battery->full_mwh)},
                   {"wear_percent", or_null(rounded_wear_percent(*report.battery))}};
    }
    return {{"battery", std::move(battery)}, {"plan", or_null(report.power_plan)}};
}

// Exports counts only, not the problem devices or the events themselves.
json health_object(const hal::SystemReport& report) {
    const auto& devices = report.devices;
    return {
        {"pnp_devices", devices ? json(devices->total) : json(nullptr)},
        {"pnp_problems", devices ? json(devices->problems.size()) : json(nullptr)},
        {"system_events_week", report.events ? json(report.events->week_count) : json(nullptr)},
    };
}

}  // namespace

// An unknown wear stays absent, and so reaches the export as null, not as 0.
std::optional<double> rounded_wear_percent(const hal::BatteryHealth& battery) {
    const auto wear = battery.wear_percent();
    if (!wear) return std::nullopt;
    // Scaling by ten puts the kept decimal in the units place: 12.25 becomes 122.5, rounds to 123
    // and returns as 12.3.
    return std::round(*wear * 10.0) / 10.0;
}

// Strings enter the tree unchecked; text that is not UTF-8 shows up only when the tree is written
// out.
json build_profile_export(const MachineSummary& machine, const hal::SystemReport& report,
                          const ExportPreferences& preferences) {
    return {
        {"app", {{"name", "Mirabex"}, {"version", std::string(kProgramVersion)}}},
        {"hardware", hardware_object(report)},
        {"health", health_object(report)},
        {"machine", machine_object(machine, report)},
        {"power", power_object(report)},
        {"schema", std::string(kMachineProfileSchema)},
        {"settings",
         {{"auto_quiet", preferences.auto_quiet},
          {"run_in_background", preferences.run_in_background},
          {"start_with_windows", preferences.start_with_windows}}},
    };
}

Result<std::string, std::string> export_machine_profile(const MachineSummary& machine,
                                                        const hal::SystemReport& report,
                                                        const ExportPreferences& preferences) {
    const json document = build_profile_export(machine, report, preferences);
    try {
        // dump is strict by default: one invalid byte in any string, such as a disk model, fails
        // the whole document instead of being replaced.
        return document.dump(2);
    } catch (const json::exception& error) {
        // Only text that is not UTF-8 makes the writer fail; the interface must not end for it.
        return fail(std::string("écriture du profil JSON impossible : ") + error.what());
    }
}

}  // namespace mirabex::ui
