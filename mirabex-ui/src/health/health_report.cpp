/*
 * Builds a self-contained HTML page about the machine from data already collected.
 * build_health_report writes the head, the summary tiles, five cards and the footer; the card
 * builders turn optional values into table rows, or into a "not available" note with its reason.
 * Helpers split into those that take plain text and escape it, and those that take finished HTML
 * and insert it unchanged. Text must be escaped exactly once on its way through them. The disk and
 * module builders, the escaping and the date formatting are also callable from outside.
 */
#include "health/health_report.h"

#include <array>

#include "health/civil_date.h"
#include "health/text_fill.h"
#include "mirabex/hal/text.h"
#include "texts/ui_texts.h"

namespace mirabex::ui {

namespace {

// Embedded in the page so that it needs no other file. The class names here must match those
// written by the builders below, such as card, fact, na, reason, empty, note and disk.
constexpr std::string_view kStyleSheet = R"(
:root { color-scheme: light; }
* { box-sizing: border-box; }
body {
  margin: 0; background: #f5f1ef; color: #221d1c;
  font-family: "Segoe UI", system-ui, -apple-system, sans-serif;
  font-size: 15px; line-height: 1.5;
}
main { max-width: 880px; margin: 0 auto; padding: 44px 32px 56px; }
header { border-bottom: 3px solid #ef7d63; padding-bottom: 20px; margin-bottom: 28px; }
.eyebrow { margin: 0 0 6px; font-size: 11px; letter-spacing: .14em; font-weight: 600; color: #a3553f; }
h1 { margin: 0; font-size: 34px; line-height: 1.15; letter-spacing: -.02em; }
.lede { margin: 8px 0 0; color: #6d615e; }
.summary-title { margin: 0 0 10px; font-size: 11px; letter-spacing: .12em; text-transform: uppercase; color: #6d615e; }
.facts { display: grid; grid-template-columns: repeat(4, 1fr); gap: 10px; margin-bottom: 30px; }
.fact { background: #fff; border: 1px solid #e7dedb; border-radius: 12px; padding: 12px 14px; }
.fact span { display: block; font-size: 11px; color: #6d615e; margin-bottom: 4px; }
.fact strong { font-size: 19px; font-weight: 600; letter-spacing: -.01em; }
.card { background: #fff; border: 1px solid #e7dedb; border-radius: 14px; padding: 20px 22px; margin: 0 0 14px; break-inside: avoid; }
h2 { margin: 0 0 12px; font-size: 12px; letter-spacing: .12em; text-transform: uppercase; color: #8a4a38; }
h3 { margin: 16px 0 6px; font-size: 15px; }
h4 { margin: 12px 0 4px; font-size: 14px; color: #4a413f; }
table { width: 100%; border-collapse: collapse; }
th, td { text-align: left; vertical-align: top; padding: 7px 0; border-bottom: 1px solid #f0e9e7; }
th { width: 38%; font-weight: 500; color: #6d615e; }
tr:last-child th, tr:last-child td { border-bottom: 0; }
strong { font-weight: 600; }
.na { color: #a3553f; font-weight: 600; }
.reason { color: #6d615e; font-size: 13px; }
.note, .empty { margin: 10px 0 0; color: #6d615e; font-size: 13px; }
.disk + .disk { border-top: 1px dashed #eadfdc; }
footer { margin-top: 24px; color: #6d615e; font-size: 12px; }
footer p { margin: 6px 0; }
.privacy { color: #8a4a38; }
@media print {
  body { background: #fff; font-size: 12px; }
  main { padding: 0; max-width: none; }
  .card { border-color: #ddd; }
}
)";

// A non-breaking space keeps a number and its unit on the same line when the page wraps.
constexpr std::string_view kNbsp = "\u00a0";
constexpr std::string_view kProductName = "Mirabex";

// Serial numbers that firmware ships unchanged on every unit of a model.
constexpr std::array<std::string_view, 11> kFactorySerials = {
    "n/a",           "none",           "unknown",         "serial number",        "not specified",
    "not available", "default string", "not applicable",  "to be filled by oem", "system serial number",
    "to be filled by o.e.m.",
};

// The result is inserted as HTML without escaping, so number and unit must not contain markup
// characters.
std::string with_unit(std::string number, std::string_view unit) {
    number += kNbsp;
    number += unit;
    return number;
}

// Expects finished HTML; plain text has to be escaped before it gets here.
std::string strong(std::string content) { return "<strong>" + std::move(content) + "</strong>"; }

// Escapes the reason itself, so callers pass it as plain text. Passing an escaped reason would
// show the entities to the reader.
std::string not_available(const ReportTexts& t, std::string_view reason) {
    std::string out = "<span class=\"na\">";
    out += t.not_available;
    out += "</span> <span class=\"reason\">— ";
    out += escape_html(reason);
    out += "</span>";
    return out;
}

std::string empty_paragraph(const ReportTexts& t, std::string_view reason) {
    return "<p class=\"empty\">" + not_available(t, reason) + "</p>";
}

// The heading is plain text and is escaped here, while the content is markup and goes in as it is.
std::string card(std::string_view heading, std::string_view content) {
    std::string out = "<section class=\"card\"><h2>";
    out += escape_html(heading);
    out += "</h2>";
    out += content;
    out += " </section>";
    return out;
}

// Label and value are treated differently: the label is escaped, the value must already be HTML. A
// raw string from the hardware passed as value could break the table.
void append_row(std::string& table, std::string_view label, std::string_view value) {
    table += "<tr><th scope=\"row\">";
    table += escape_html(label);
    table += "</th><td>";
    table += value;
    table += "</td></tr>";
}

std::string table(std::initializer_list<std::pair<std::string_view, std::string>> rows) {
    std::string out = "<table>";
    for (const auto& [label, value] : rows) append_row(out, label, value);
    out += "</table>";
    return out;
}

// Counts in binary units, unlike format_disk_size: 17179869184 bytes divided by 1024 three times
// gives 16.0.
std::string memory_size(std::uint64_t bytes, const ReportTexts& t) {
    constexpr double gibibyte = 1024.0 * 1024.0 * 1024.0;
    return with_unit(fixed(static_cast<double>(bytes) / gibibyte, 1), t.memory_unit);
}

// Converts milliwatt-hours, so 57000 becomes 57.0 Wh.
std::string watt_hours(std::uint64_t mwh) { return with_unit(fixed(static_cast<double>(mwh) / 1000.0, 1), "Wh"); }

// Carries a missing value through a conversion, so that value_or_not_available can still see it is
// missing and print the reason.
std::optional<std::string> map_optional(const auto& value, auto convert) {
    if (!value) return std::nullopt;
    return convert(*value);
}

// Expects trimmed input. A serial made only of zeros, such as 00000000, counts as a placeholder.
// An empty one would too, but serial_value handles that case first with its own reason. The list
// is compared with a lowercased copy, so its entries must be lowercase.
bool is_factory_serial(std::string_view trimmed) {
    if (trimmed.find_first_not_of('0') == std::string_view::npos) return true;
    const std::string lowered = text::ascii_lowercase(trimmed);
    for (std::string_view factory : kFactorySerials) {
        if (lowered == factory) return true;
    }
    return false;
}

// `html` is ready for a table cell, whether it holds the serial or the note replacing it.
// `printed` is true only when a real serial appears in the page, which decides whether the footer
// shows the privacy text.
struct SerialValue {
    std::string html;
    bool printed = false;
};

// Missing and blank serials share one reason; factory placeholders get another that quotes the
// value. In both cases `printed` stays false.
SerialValue serial_value(const ReportTexts& t, const std::optional<std::string>& serial) {
    // The view points into the caller's string, which must outlive this function's use of it.
    const std::string_view trimmed = serial ? text::trim(*serial) : std::string_view{};
    if (trimmed.empty()) return {not_available(t, "champ Serial Number absent de SMBIOS type 1"), false};
    // The reason is filled with the serial as read and escaped once, as a whole.
    if (is_factory_serial(trimmed)) return {not_available(t, fill_template(t.factory_serial, trimmed)), false};
    return {escape_html(trimmed), true};
}

// Sums one member, chosen by pointer to member, over all items. An empty list gives 0, which is
// why callers test for emptiness first and print "not available" instead of a zero size.
std::uint64_t total_capacity(const auto& items, auto field) {
    std::uint64_t total = 0;
    for (const auto& item : items) total = saturating_add(total, item.*field);
    return total;
}

// The label is escaped here, the value must already be HTML.
std::string fact(std::string_view label, std::string_view value) {
    std::string out = "<div class=\"fact\"><span>";
    out += escape_html(label);
    out += "</span><strong>";
    out += value;
    out += "</strong></div>";
    return out;
}

// The tiles give only a value or a short "not available"; the reasons are left to the cards
// further down.
std::string facts_block(const HealthReportInputs& in, const ReportTexts& t) {
    const auto& report = in.report;
    // Empty both when there is no battery data and when the wear cannot be computed from it.
    const auto wear = report.battery ? report.battery->wear_percent() : std::nullopt;
    std::string battery;
    if (wear) {
        battery = with_unit(fixed(*wear, 1), "%");
    } else {
        // Only a known absence prints the no-battery text. An unknown presence does not equal
        // false and prints "not available".
        battery = escape_html(in.battery_present == false ? t.no_battery_fact : t.not_available);
    }
    // An unread list and an empty one look the same here, since neither gives a total worth
    // showing.
    const std::string storage = report.disks && !report.disks->empty()
                                    ? format_disk_size(total_capacity(*report.disks, &hal::Disk::size_bytes), t)
                                    : escape_html(t.not_available);
    const std::string memory =
        report.memory && !report.memory->empty()
            ? memory_size(total_capacity(*report.memory, &hal::MemoryModule::capacity_bytes), t)
            : escape_html(t.not_available);
    const std::string bios = escape_html(in.machine.bios_version ? std::string_view(*in.machine.bios_version)
                                                                 : t.not_available);
    return "<div class=\"facts\">" + fact(t.battery, battery) + fact(t.storage, storage) + fact(t.memory, memory) +
           fact(t.bios, bios) + "</div>";
}

// The serial arrives already evaluated because the footer of the page depends on the same result.
std::string identification_card(const HealthReportInputs& in, const ReportTexts& t, const SerialValue& serial) {
    const MachineSummary& m = in.machine;
    std::string board;
    if (in.report.baseboard) {
        // The two names are joined before trimming, so an empty manufacturer or product leaves no
        // stray space at the edge.
        board = escape_html(text::trim(in.report.baseboard->manufacturer + " " + in.report.baseboard->product));
    } else {
        board = not_available(t, "lecture Win32_BaseBoard impossible");
    }
    return card(t.identification,
                table({{t.manufacturer,
                        value_or_not_available(t, m.manufacturer, "champ Manufacturer absent de SMBIOS type 1")},
                       {t.model, value_or_not_available(t, m.model, "champ Version absent de SMBIOS type 1")},
                       {t.mtm, value_or_not_available(t, m.mtm, "Product Name absent ou sans MTM")},
                       {t.serial_number, serial.html},
                       {t.motherboard, std::move(board)}}));
}

std::string bios_card(const HealthReportInputs& in, const ReportTexts& t) {
    return card(t.bios,
                table({{t.bios_version,
                        value_or_not_available(t, in.machine.bios_version, "champ Version absent de SMBIOS type 0")},
                       {t.bios_date, value_or_not_available(t, in.machine.bios_release_date,
                                                            "champ Release Date absent de SMBIOS type 0")}}));
}

// Without battery data the card holds a single paragraph, which separates a known absence of a
// battery from a failed read. With data, each row falls back on its own, so a missing cycle count
// does not hide the capacities.
std::string battery_card(const HealthReportInputs& in, const ReportTexts& t) {
    if (!in.report.battery) {
        return card(t.battery, empty_paragraph(t, in.battery_present == false
                                                      ? t.reason_no_battery
                                                      : "la lecture BatteryStaticData / BatteryFullChargedCapacity a "
                                                        "échoué"));
    }
    const hal::BatteryHealth& b = *in.report.battery;
    const auto wear = b.wear_percent();
    std::string content = table(
        {{t.design_capacity,
          value_or_not_available(t, map_optional(b.design_mwh, watt_hours), "champ DesignedCapacity absent")},
         {t.current_capacity,
          value_or_not_available(t, map_optional(b.full_mwh, watt_hours), "champ FullChargedCapacity absent")},
         {t.cycles, value_or_not_available(t, map_optional(b.cycles, [](std::uint32_t c) { return text::format_unsigned(c); }),
                                           "compteur BatteryCycleCount absent")},
         {t.computed_wear, wear ? strong(with_unit(fixed(*wear, 1), "%"))
                                : not_available(t, "capacité d'origine ou capacité actuelle manquante")}});
    // The formula is explained only when a computed figure stands above it.
    if (wear) content += "<p class=\"note\">" + escape_html(t.wear_formula) + "</p>";
    return card(t.battery, content);
}

// A missing list and an empty one give the same paragraph; build_disk_blocks is called only with
// at least one disk.
std::string storage_card(const HealthReportInputs& in, const ReportTexts& t) {
    if (!in.report.disks || in.report.disks->empty()) return card(t.storage, empty_paragraph(t, t.reason_no_disk));
    return card(t.storage, build_disk_blocks(*in.report.disks, t));
}

std::string memory_card(const HealthReportInputs& in, const ReportTexts& t) {
    if (!in.report.memory || in.report.memory->empty()) return card(t.memory, empty_paragraph(t, t.reason_no_module));
    const auto& modules = *in.report.memory;
    // The total covers all listed modules, so two of 8 GiB show 16.0, followed by one block for
    // each module.
    std::string content =
        table({{t.total_installed, strong(memory_size(total_capacity(modules, &hal::MemoryModule::capacity_bytes), t))}});
    content += "<h3>" + escape_html(t.module) + "</h3>";
    content += build_module_blocks(modules, t);
    return card(t.memory, content);
}

// A missing type and the literal "Unspecified" both count as unknown. SCM is shown as SSD, and a
// value not recognised here is escaped and shown as it was read.
std::string technology(const std::optional<std::string>& media, const ReportTexts& t) {
    if (!media || *media == "Unspecified") return escape_html(t.not_available);
    if (*media == "SSD" || *media == "SCM") return "SSD";
    if (*media == "HDD") return "HDD";
    return escape_html(*media);
}

// Shows both figures only when both are known and differ, for example configured at 4800 and rated
// at 5600. Equal figures are printed once, and a single known one stands alone, with the
// configured speed preferred.
std::string module_frequency(const hal::MemoryModule& module, const ReportTexts& t) {
    const auto& configured = module.configured_mhz;
    const auto& speed = module.speed_mhz;
    if (configured && speed && *configured != *speed) {
        return text::format_unsigned(*configured) + std::string(kNbsp) + "MHz (" + text::format_unsigned(*speed) +
               std::string(kNbsp) + "MHz annoncés)";
    }
    if (configured) return with_unit(text::format_unsigned(*configured), "MHz");
    if (speed) return with_unit(text::format_unsigned(*speed), "MHz");
    return not_available(t, "fréquence absente de Win32_PhysicalMemory");
}

}  // namespace

std::string_view health_report_style_sheet() noexcept { return kStyleSheet; }

// Works in one pass over the source, so the ampersands it adds are not escaped again; a second
// call on the result would escape them. Quotes are covered too, which makes the result usable
// inside quoted attributes. Bytes of multi-byte UTF-8 characters match none of the cases and pass
// through unchanged.
std::string escape_html(std::string_view text) {
    std::string out;
    // Leaves an eighth of extra room for the longer entities; the string still grows if that is
    // not enough.
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// The present value is escaped here, so pass it raw. The reason is plain text and is escaped by
// not_available.
std::string value_or_not_available(const ReportTexts& texts, const std::optional<std::string>& value,
                                   std::string_view reason) {
    return value ? escape_html(*value) : not_available(texts, reason);
}

// Uses decimal units, as drive makers do: 512110190592 bytes show as 512 in the giga unit, and
// 2000398934016 as 2.0 in the tera unit. The switch happens at exactly 10^12 bytes.
std::string format_disk_size(std::uint64_t bytes, const ReportTexts& texts) {
    constexpr std::uint64_t tera = 1'000'000'000'000ULL;
    if (bytes >= tera) return with_unit(fixed(static_cast<double>(bytes) / 1e12, 1), texts.disk_unit_tera);
    return with_unit(fixed(static_cast<double>(bytes) / 1e9, 0), texts.disk_unit_giga);
}

// Numbers the disks from 1 in the order given. Wear and temperature print the reason stored with
// the disk when the value is missing, and a general one when no reason was stored either.
std::string build_disk_blocks(const std::vector<hal::Disk>& disks, const ReportTexts& t) {
    std::string out;
    std::size_t n = 0;
    for (const hal::Disk& disk : disks) {
        out += "<div class=\"disk\"><h3>" + std::to_string(++n) + ". " + escape_html(disk.model) + "</h3>";
        out += table(
            {{t.capacity, format_disk_size(disk.size_bytes, t)},
             {t.technology, technology(disk.media, t)},
             {t.declared_wear, disk.wear_percent
                                   ? strong(with_unit(text::format_unsigned(*disk.wear_percent), "%"))
                                   : not_available(t, disk.wear_reason.value_or("usure non publiée par ce disque"))},
             {t.temperature,
              disk.temperature_celsius
                  ? strong(with_unit(text::format_integer(*disk.temperature_celsius), "°C"))
                  : not_available(t, disk.temperature_reason.value_or("température non publiée par ce disque"))}});
        out += "</div>";
    }
    return out;
}

// Uses h4 because memory_card places these blocks under an h3. The "disk" class is reused for its
// dashed line between neighbouring blocks.
std::string build_module_blocks(const std::vector<hal::MemoryModule>& modules, const ReportTexts& t) {
    std::string out;
    std::size_t n = 0;
    for (const hal::MemoryModule& module : modules) {
        out += "<div class=\"disk\"><h4>" + std::to_string(++n) + "</h4>";
        out += table({{t.capacity, memory_size(module.capacity_bytes, t)},
                      {t.technology, value_or_not_available(t, module.memory_type, "type absent de SMBIOS")},
                      {t.part_number, escape_html(module.part_number)},
                      {t.frequency, module_frequency(module, t)}});
        out += "</div>";
    }
    return out;
}

// Formats the day in UTC as year-month-day, whatever the local time zone: 0 gives 1970-01-01.
std::string utc_date(std::uint64_t unix_seconds) {
    const CivilDate date = civil_date(unix_seconds);
    std::string out = text::format_integer(date.year);
    // Pads short years to four characters, so 987 becomes 0987.
    if (out.size() < 4) out.insert(0, 4 - out.size(), '0');
    // Writes the dash and exactly two digits, so 7 becomes -07. The arithmetic holds only for
    // values from 0 to 99, which months and days satisfy.
    const auto two_digits = [&](std::int64_t v) {
        out += '-';
        out += static_cast<char>('0' + v / 10);
        out += static_cast<char>('0' + v % 10);
    };
    two_digits(date.month);
    two_digits(date.day);
    return out;
}

// Returns the complete document as one string. Optional data that is missing leaves a note in its
// place, so the page keeps the same cards in the same order.
std::string build_health_report(const HealthReportInputs& in, bool english) {
    const ReportTexts& t = ReportTexts::select(english);
    // Escaped once here because the name is inserted twice, in the title and under the heading.
    // The product name stands in when the model is unknown.
    const std::string machine_name = escape_html(in.machine.model ? std::string_view(*in.machine.model) : kProductName);
    // Evaluated before any output because both the identification card and the privacy line in the
    // footer need it.
    const SerialValue serial = serial_value(t, in.serial_number);

    std::string html;
    html.reserve(8192);
    html += "<!doctype html>\n<html lang=\"";
    html += t.lang;
    html += "\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    html += escape_html(t.title);
    html += " — ";
    html += machine_name;
    html += "</title>\n<style>";
    // Inserted without escaping: browsers do not decode entities inside a style element, so
    // escaped quotes around the font name would break the rule.
    html += kStyleSheet;
    html += "</style>\n</head>\n<body>\n<main>\n<header><p class=\"eyebrow\">";
    html += escape_html(t.eyebrow);
    html += "</p><h1>";
    html += escape_html(t.title);
    html += "</h1><p class=\"lede\">";
    html += machine_name;
    html += " · ";
    html += escape_html(t.generated_on);
    html += ' ';
    html += utc_date(in.generated_at);
    html += "</p></header>\n<p class=\"summary-title\">";
    html += escape_html(t.facts_heading);
    html += "</p>\n";
    html += facts_block(in, t);
    html += '\n';
    // The braces build all five cards, from left to right, before the loop starts; their order
    // here is the order on the page.
    for (const std::string& section : {identification_card(in, t, serial), bios_card(in, t), battery_card(in, t),
                                       storage_card(in, t), memory_card(in, t)}) {
        html += section;
        html += '\n';
    }
    html += "<footer><p>";
    html += escape_html(t.footer);
    html += "</p>";
    // Appears only when a real serial is on the page, not when the row holds a "not available"
    // note.
    if (serial.printed) html += "<p class=\"privacy\">" + escape_html(t.privacy) + "</p>";
    html += "</footer>\n</main>\n</body>\n</html>\n";
    return html;
}

}  // namespace mirabex::ui
