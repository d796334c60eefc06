// The texts of the health report, in French and in English, in their record order.
#pragma once

#include <string_view>

namespace mirabex::ui {

// One language's set of report texts, held as views, so the characters must outlive the record.
// lang stands ahead of the numbering: the field numbered n sits at zero-based position n + 1, so
// battery, number 13, is at position 14. Anything that goes by number has to allow for that shift.
struct ReportTexts {
    std::string_view lang;                // the document's lang attribute
    std::string_view eyebrow;             // 0
    std::string_view title;               // 1
    std::string_view generated_on;        // 2
    std::string_view facts_heading;       // 3
    std::string_view identification;      // 4
    std::string_view manufacturer;        // 5
    std::string_view model;               // 6
    std::string_view mtm;                 // 7
    std::string_view serial_number;       // 8
    std::string_view motherboard;         // 9
    std::string_view bios;                // 10
    std::string_view bios_version;        // 11
    std::string_view bios_date;           // 12
    std::string_view battery;             // 13
    std::string_view design_capacity;     // 14
    std::string_view current_capacity;    // 15
    std::string_view cycles;              // 16
    std::string_view computed_wear;       // 17
    std::string_view declared_wear;       // 18
    std::string_view wear_formula;        // 19
    std::string_view no_battery_fact;     // 20
    std::string_view storage;             // 21
    std::string_view capacity;            // 22
    std::string_view technology;          // 23
    std::string_view temperature;         // 24
    std::string_view memory;              // 25
    std::string_view total_installed;     // 26
    std::string_view module;              // 27
    std::string_view part_number;         // 28
    std::string_view frequency;           // 29
    // Stands where a value is missing and is shown with a reason, such as reason_no_battery.
    std::string_view not_available;       // 30
    // The "{}" is replaced when the text is used, so both languages must keep it.
    std::string_view factory_serial;      // 31: "{}"
    std::string_view reason_no_battery;   // 32
    std::string_view reason_no_disk;      // 33
    std::string_view reason_no_module;    // 34
    std::string_view privacy;             // 35
    std::string_view footer;              // 36
    std::string_view memory_unit;         // 37
    // The disk units are separate from memory_unit, so one language can word the two kinds of size
    // differently.
    std::string_view disk_unit_giga;      // 38
    std::string_view disk_unit_tera;      // 39

    // True gives the English set, false the French one, by reference.
    static const ReportTexts& select(bool english) noexcept;
};

}  // namespace mirabex::ui
