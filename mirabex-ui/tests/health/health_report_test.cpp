/*
 * Checks the HTML health report, first as whole documents against golden files and then piece by
 * piece. Fixtures or hand-built records give a machine summary and a system report, report_of
 * passes them to the builder, and the tests search the returned string for exact fragments.
 * Smaller tests call the formatting and escaping functions directly, with no document around them.
 * The tests share no mutable state, so their order does not matter, but a change of wording or
 * markup in the report must be carried into both the golden files and the fragments here.
 */
#include "health/health_report.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "support/health_fixtures.h"

using namespace mirabex;
using namespace mirabex::ui;

namespace {

// Exactly 20154 days of 86400 seconds, so subtracting one second lands on the previous date; the
// date test relies on this.
constexpr std::uint64_t k2025_03_07 = 1741305600;  // 00:00:00 UTC

// The braces fill the builder's input by position, so the argument order here must follow its
// members. The battery flag has three states: true, false and unknown. False gives a different
// card from the other two when no battery record exists.
std::string report_of(const MachineSummary& machine, const hal::SystemReport& report,
                      std::optional<std::string> serial, std::uint64_t at, std::optional<bool> battery, bool english) {
    return build_health_report({machine, report, std::move(serial), at, battery}, english);
}

// The hostile machine is compared in French only; the full and absent ones are built in both
// languages. The spaces around the full machine's serial number exercise trimming within a whole
// document.
TEST(HealthReport, GoldenDocuments) {
    const hal::SystemReport full = fixtures::report("system_report_full.json");
    const hal::SystemReport absent = fixtures::report("system_report_absent.json");
    const hal::SystemReport hostile = fixtures::report("system_report_hostile.json");
    struct Case {
        const char* golden;
        std::string document;
    };
    // The five documents are built while this array is initialised, before the first golden file
    // is read.
    const Case cases[] = {
        {"health_report_full_fr.html", report_of(fixtures::full_machine(), full, " PF2XK4QZ ", k2025_03_07, true, false)},
        {"health_report_full_en.html", report_of(fixtures::full_machine(), full, " PF2XK4QZ ", k2025_03_07, true, true)},
        {"health_report_absent_fr.html", report_of(fixtures::absent_machine(), absent, {}, 0, {}, false)},
        {"health_report_absent_en.html", report_of(fixtures::absent_machine(), absent, {}, 0, {}, true)},
        {"health_report_hostile_fr.html",
         report_of(fixtures::hostile_machine(), hostile, "<A&B>", k2025_03_07, true, false)},
    };
    for (const Case& c : cases) {
        // Compared whole, byte for byte; on a difference, print the first differing place.
        const std::string golden = fixtures::read_file(c.golden);
        // A mismatch is reported without ending the test, so one run shows which golden files
        // differ.
        if (golden == c.document) continue;
        // If one text is a prefix of the other, the loop stops at the shorter length. Taking
        // substr at exactly that length is valid and gives an empty string, so the message still
        // prints.
        std::size_t at = 0;
        while (at < golden.size() && at < c.document.size() && golden[at] == c.document[at]) ++at;
        // The 80 is a count of bytes, so an accented letter may be cut in two at the end of the
        // printed excerpt.
        ADD_FAILURE() << c.golden << " differs at byte " << at << ":\n  golden: " << golden.substr(at, 80)
                      << "\n  built:  " << c.document.substr(at, 80);
    }
}

TEST(HealthReport, StyleSheetIsTheDocumentsOwn) {
    const std::string_view sheet = health_report_style_sheet();
    // The length is pinned apart from the content: if the sheet and its golden file change
    // together to another length, this line still fails until the number is updated.
    EXPECT_EQ(sheet.size(), 2173U);
    EXPECT_EQ(sheet, fixtures::read_file("health_report_style.css"));
    const std::string document =
        report_of(fixtures::absent_machine(), hal::SystemReport{}, {}, 0, {}, false);
    // Finding the sheet between its tags, newlines included, shows that it is embedded unescaped
    // and unaltered.
    EXPECT_NE(document.find("\n<style>" + std::string(sheet) + "</style>\n"), std::string::npos);
}

// Every tag of the document is one the report writes itself, with its own attributes.
void expect_only_own_markup(const std::string& html) {
    // An element newly used by the report must be added here, or the tests that call this helper
    // fail.
    static const std::set<std::string> tags = {"html", "head", "meta", "title", "style", "body", "main",
                                               "header", "p", "h1", "h2", "h3", "h4", "div", "span",
                                               "strong", "section", "table", "tr", "th", "td", "footer"};
    // Accepts an optional slash, a lower-case name, then attributes from a list of six, each after
    // exactly one space and with a double-quoted value free of quotes and angle brackets. So th
    // scope="row" passes with th as group 1, while an attribute such as onload, or a self-closing
    // slash, does not match.
    static const std::regex tag(R"(^/?([a-z0-9]+)((?: (?:lang|charset|name|content|class|scope)="[^"<>]*")*)$)");
    std::size_t pos = 0;
    while ((pos = html.find('<', pos)) != std::string::npos) {
        const std::size_t end = html.find('>', pos);
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_NE(end, std::string::npos) << "unterminated tag at " << pos;
        const std::string inner = html.substr(pos + 1, end - pos - 1);
        // The position moves on before the doctype is skipped, otherwise the loop would find the
        // same bracket again without end.
        pos = end + 1;
        if (inner == "!doctype html") continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(inner, m, tag)) << "foreign markup: <" << inner << ">";
        // The pattern limits only the shape of a name; whether the element belongs to the report
        // is decided by the set.
        EXPECT_TRUE(tags.count(m[1].str())) << "foreign element: <" << inner << ">";
    }
}

TEST(HealthReport, HostileMachineStringsStayText) {
    const std::string html = report_of(fixtures::hostile_machine(), fixtures::report("system_report_hostile.json"),
                                       "<A&B>", k2025_03_07, true, false);
    expect_only_own_markup(html);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<svg"), std::string::npos);
    // This also requires that the report's own closing title tag is not directly followed by
    // another tag.
    EXPECT_EQ(html.find("</title><"), std::string::npos);
    // Escaped once: no entity of ours is escaped again.
    for (const char* twice : {"&amp;amp;", "&amp;lt;", "&amp;gt;", "&amp;quot;", "&amp;#39;"}) {
        EXPECT_EQ(html.find(twice), std::string::npos) << twice;
    }
    // The machine name tries to close the title and open a script; it must come out as text inside
    // the one real title element.
    EXPECT_NE(html.find("<title>Rapport de santé — Evil&lt;/title&gt;&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;</title>"),
              std::string::npos);
    EXPECT_NE(html.find("<td>&lt;A&amp;B&gt;</td>"), std::string::npos);
    // Bytes that were not UTF-8 reach the report as replacement characters.
    EXPECT_NE(html.find("Disk \xEF\xBF\xBD\xEF\xBF\xBD &lt;!-- \xEF\xBF\xBD( --&gt;"), std::string::npos);

    // The same markup check on ordinary data in English, so that the allowed tags are also tested
    // against the sections a full report fills.
    const std::string full = report_of(fixtures::full_machine(), fixtures::report("system_report_full.json"), "S1",
                                       k2025_03_07, true, true);
    expect_only_own_markup(full);
}

// The fragment that marks a missing value, as the report writes it.
std::string na(bool english, const std::string& reason) {
    // The reason is inserted as it stands, so callers must pass it already escaped, with &#39; for
    // an apostrophe.
    return std::string("<span class=\"na\">") + (english ? "Not available" : "Non disponible") +
           "</span> <span class=\"reason\">— " + reason + "</span>";
}

TEST(HealthReport, SerialNumberAndPrivacyNote) {
    const hal::SystemReport report;
    const MachineSummary machine = fixtures::full_machine();
    const std::string privacy_fr = "<p class=\"privacy\">";
    struct Case {
        std::optional<std::string> serial;
        bool english;
        std::string cell;
        bool privacy;
    };
    // Factory values are trimmed, quoted in the reason and withheld as serial numbers. Seven zeros
    // count as one, but 0000001 is printed. A string of blanks, including a no-break space, is
    // treated like an absent field.
    const Case cases[] = {
        {"  To be filled by O.E.M. ", false,
         na(false, "valeur d&#39;usine « To be filled by O.E.M. » : elle désigne le modèle, pas cette unité"), false},
        {"To be filled by O.E.M.", true,
         na(true, "factory value “To be filled by O.E.M.”: it identifies the model, not this unit"), false},
        {"0000000", false, na(false, "valeur d&#39;usine « 0000000 » : elle désigne le modèle, pas cette unité"),
         false},
        {"N/A", true, na(true, "factory value “N/A”: it identifies the model, not this unit"), false},
        {"System Serial Number", true,
         na(true, "factory value “System Serial Number”: it identifies the model, not this unit"), false},
        {"\u00a0 \t", false, na(false, "champ Serial Number absent de SMBIOS type 1"), false},
        {std::nullopt, true, na(true, "champ Serial Number absent de SMBIOS type 1"), false},
        {" PF2XK4QZ\n", false, "PF2XK4QZ", true},
        {"0000001", true, "0000001", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial.value_or("(absent)"));
        const std::string html = report_of(machine, report, c.serial, k2025_03_07, true, c.english);
        const std::string label = c.english ? "Serial number" : "Numéro de série";
        // The closing tag right after the expected text makes an untrimmed serial fail: "
        // PF2XK4QZ\n" must become PF2XK4QZ with nothing around it.
        EXPECT_NE(html.find("<th scope=\"row\">" + label + "</th><td>" + c.cell + "</td>"), std::string::npos);
        // Checked in both directions: the privacy note appears when a real serial number is
        // printed and is left out when the cell only gives a reason.
        EXPECT_EQ(html.find("<p class=\"privacy\">") != std::string::npos, c.privacy);
    }
}

TEST(HealthReport, CardsForMissingRecords) {
    const hal::SystemReport absent;
    const MachineSummary machine = fixtures::absent_machine();
    const std::string no_battery_fr = report_of(machine, absent, {}, 0, false, false);
    // A battery known to be absent is a result of its own, "Aucune", and must not be confused with
    // a failed reading.
    EXPECT_NE(no_battery_fr.find("<div class=\"fact\"><span>Batterie</span><strong>Aucune</strong></div>"),
              std::string::npos);
    EXPECT_NE(no_battery_fr.find("<h2>Batterie</h2><p class=\"empty\">" +
                                 na(false, "aucune batterie signalée par Windows (poste fixe)") + "</p> </section>"),
              std::string::npos);
    // With no battery record, a battery reported as present and an unknown presence both mean that
    // the reading failed, and they share one reason.
    for (const std::optional<bool> present : {std::optional<bool>(true), std::optional<bool>()}) {
        const std::string html = report_of(machine, absent, {}, 0, present, true);
        EXPECT_NE(html.find("<span>Battery</span><strong>Not available</strong>"), std::string::npos);
        EXPECT_NE(html.find(na(true, "la lecture BatteryStaticData / BatteryFullChargedCapacity a échoué")),
                  std::string::npos);
    }

    hal::SystemReport battery_only;
    // The full charge exceeds the design capacity, which would give a wear of about -2.2 %; the
    // report must show 0.0 % instead. The missing cycle count gets its own reason without hiding
    // the wear.
    battery_only.battery = hal::BatteryHealth{45000, 46000, std::nullopt};
    const std::string over_design = report_of(machine, battery_only, {}, 0, true, true);
    EXPECT_NE(over_design.find("<th scope=\"row\">Computed wear</th><td><strong>0.0\u00a0%</strong></td>"),
              std::string::npos);
    EXPECT_NE(over_design.find(na(true, "compteur BatteryCycleCount absent")), std::string::npos);
    EXPECT_NE(over_design.find("<p class=\"note\">wear = "), std::string::npos);

    // A design capacity of zero is still printed as 0.0 Wh, but it cannot serve as a divisor. The
    // wear is therefore unavailable, the formula note disappears and the battery fact says so too.
    battery_only.battery = hal::BatteryHealth{0, 46000, 3};
    const std::string no_wear = report_of(machine, battery_only, {}, 0, true, false);
    EXPECT_NE(no_wear.find("<td>0.0\u00a0Wh</td>"), std::string::npos);
    EXPECT_NE(no_wear.find(na(false, "capacité d&#39;origine ou capacité actuelle manquante")), std::string::npos);
    EXPECT_EQ(no_wear.find("<p class=\"note\">"), std::string::npos);
    EXPECT_NE(no_wear.find("<span>Batterie</span><strong>Non disponible</strong>"), std::string::npos);
}

TEST(HealthReport, DisksAndModules) {
    const ReportTexts& en = ReportTexts::select(true);
    const ReportTexts& fr = ReportTexts::select(false);
    EXPECT_EQ(format_disk_size(500'107'862'016ULL, en), "500\u00a0GB");
    EXPECT_EQ(format_disk_size(1'000'204'886'016ULL, en), "1.0\u00a0TB");
    EXPECT_EQ(format_disk_size(1'000'000'000'000ULL, fr), "1.0\u00a0To");
    // The unit is chosen from the byte count before rounding: one byte below 10^12 stays in Go and
    // rounds up to 1000.
    EXPECT_EQ(format_disk_size(999'999'999'999ULL, fr), "1000\u00a0Go");

    // A is complete, with wear 0 and a temperature below zero, which must not pass for missing
    // values. B and C carry their own failure reasons, and D has no readings and no reasons, so
    // the general "non publiée" texts apply.
    const std::vector<hal::Disk> disks = {
        {"A&B", 256'060'514'304ULL, "SCM", 0, -5, {}, {}},
        {"B", 1, "Unspecified", {}, {}, "usure illisible", {}},
        {"C", 1, std::nullopt, {}, {}, {}, "compteurs de fiabilité illisibles : refus"},
        {"D", 1, "NVMe", {}, {}, {}, {}},
    };
    const std::string blocks = build_disk_blocks(disks, en);
    // Calling rfind with position 0 tests whether the text starts this way, so nothing may precede
    // the first disk. SCM media is shown as SSD.
    EXPECT_EQ(blocks.rfind("<div class=\"disk\"><h3>1. A&amp;B</h3><table><tr><th scope=\"row\">Capacity</th><td>256\u00a0GB</td></tr>"
              "<tr><th scope=\"row\">Media</th><td>SSD</td></tr><tr><th scope=\"row\">Declared wear</th><td>",
                          0),
              0U);
    EXPECT_NE(blocks.find("<td><strong>0\u00a0%</strong></td>"), std::string::npos);
    EXPECT_NE(blocks.find("<td><strong>-5\u00a0°C</strong></td>"), std::string::npos);
    // One byte rounds to 0 GB, and an "Unspecified" medium is shown as not available rather than
    // copied.
    EXPECT_NE(blocks.find("<h3>2. B</h3><table><tr><th scope=\"row\">Capacity</th><td>0\u00a0GB</td></tr><tr><th "
                          "scope=\"row\">Media</th><td>Not available</td></tr>"),
              std::string::npos);
    EXPECT_NE(blocks.find(na(true, "usure illisible")), std::string::npos);
    EXPECT_NE(blocks.find(na(true, "température non publiée par ce disque")), std::string::npos);
    EXPECT_NE(blocks.find(na(true, "usure non publiée par ce disque")), std::string::npos);
    EXPECT_NE(blocks.find(na(true, "compteurs de fiabilité illisibles : refus")), std::string::npos);
    EXPECT_NE(blocks.find("<h3>4. D</h3><table><tr><th scope=\"row\">Capacity</th><td>0\u00a0GB</td></tr><tr><th "
                          "scope=\"row\">Media</th><td>NVMe</td></tr>"),
              std::string::npos);
    // Blocks follow one another with no separator and keep the order of the vector.
    EXPECT_NE(blocks.find("</table></div><div class=\"disk\"><h3>3. C</h3>"), std::string::npos);

    constexpr std::uint64_t GiB = 1ULL << 30;
    // The two speeds are the advertised and the actual one. They are both shown when they differ,
    // as with 3200 and 2933; equal speeds appear once, and an advertised speed alone is shown as
    // it is.
    const std::vector<hal::MemoryModule> modules = {
        {"", "M1", 16 * GiB, 3200, 2933, "DDR4"},
        {"", "", GiB / 2, 2400, 2400, {}},
        {"", "M3", 4 * GiB, 2666, {}, {}},
        {"", "M4", 4 * GiB, {}, {}, {}},
    };
    const std::string memory = build_module_blocks(modules, en);
    EXPECT_NE(memory.find("<div class=\"disk\"><h4>1</h4><table><tr><th scope=\"row\">Capacity</th><td>16.0\u00a0GiB</td>"),
              std::string::npos);
    EXPECT_NE(memory.find("<td>2933\u00a0MHz (3200\u00a0MHz annoncés)</td>"), std::string::npos);
    EXPECT_NE(memory.find("<td>0.5\u00a0GiB</td>"), std::string::npos);
    // An empty part number leaves an empty cell, unlike a missing type or speed, which gets a
    // reason.
    EXPECT_NE(memory.find("<th scope=\"row\">Part number</th><td></td>"), std::string::npos);
    EXPECT_NE(memory.find("<td>2400\u00a0MHz</td>"), std::string::npos);
    EXPECT_NE(memory.find("<td>2666\u00a0MHz</td>"), std::string::npos);
    EXPECT_NE(memory.find(na(true, "type absent de SMBIOS")), std::string::npos);
    EXPECT_NE(memory.find(na(true, "fréquence absente de Win32_PhysicalMemory")), std::string::npos);
}

// Two disks and two modules of 2^63 bytes and a little more: sums that wrap would print a
// plausible 500 Go and 8.0 Gio.
TEST(HealthReport, SizesOfAHostileReportDoNotWrap) {
    hal::SystemReport report;
    constexpr std::uint64_t half = 1ULL << 63;
    // Each size fits in 64 bits, but their sum is 2^64 plus 500 GB.
    report.disks = std::vector<hal::Disk>{{"A", half + 250'000'000'000ULL, "SSD", {}, {}, {}, {}},
                                          {"B", half + 250'000'000'000ULL, "SSD", {}, {}, {}, {}}};
    report.memory = std::vector<hal::MemoryModule>{{"", "M1", half + (4ULL << 30), {}, {}, {}},
                                                   {"", "M2", half + (4ULL << 30), {}, {}, {}}};
    const std::string html = report_of(fixtures::absent_machine(), report, {}, 0, {}, false);
    // The expected total is the sum held at 2^64 - 1 bytes, which prints as 18446744.1 To; the
    // exact sum would print 18446744.6.
    EXPECT_NE(html.find("<span>Stockage</span><strong>18446744.1\u00a0To</strong>"), std::string::npos);
    // Held at the same limit, the memory total rounds to 2^34 Gio, where the exact sum would be 8
    // Gio more.
    EXPECT_NE(html.find("<span>Mémoire vive</span><strong>17179869184.0\u00a0Gio</strong>"), std::string::npos);
    EXPECT_NE(html.find("Total installé</th><td><strong>17179869184.0\u00a0Gio</strong>"), std::string::npos);
}

TEST(HealthReport, MachineNameFallsBackOnTheProductName) {
    MachineSummary machine = fixtures::full_machine();
    machine.model.reset();
    const std::string html = report_of(machine, hal::SystemReport{}, {}, k2025_03_07, {}, true);
    // Without a model, the product name stands in for it in the title and the opening line, while
    // the model's own field still reports the missing value.
    EXPECT_NE(html.find("<title>Health report — Mirabex</title>"), std::string::npos);
    EXPECT_NE(html.find("<p class=\"lede\">Mirabex · Generated on 2025-03-07</p>"), std::string::npos);
    EXPECT_NE(html.find(na(true, "champ Version absent de SMBIOS type 1")), std::string::npos);
}

TEST(HealthReport, DatesAreUtcCalendarDays) {
    // The leap day of 2000 and the first of March 2100 cover both century rules: 2000 is a leap
    // year, 2100 is not. The last entry is the final second of a four-digit year.
    const std::pair<std::uint64_t, const char*> dates[] = {
        {0, "1970-01-01"},
        {k2025_03_07 - 1, "2025-03-06"},  // 00:30 in Paris is still the previous day in UTC
        {k2025_03_07, "2025-03-07"},
        {951'782'400, "2000-02-29"},
        {4'107'542'400, "2100-03-01"},
        {253'402'300'799, "9999-12-31"},
    };
    for (const auto& [seconds, date] : dates) EXPECT_EQ(utc_date(seconds), date) << seconds;
}

TEST(HealthReport, EscapesTheFiveCharacters) {
    // An existing entity is escaped again, since the function takes its input as plain text; text
    // must therefore pass through it once only.
    const std::pair<const char*, const char*> cases[] = {
        {"a&b", "a&amp;b"},
        {"<script>", "&lt;script&gt;"},
        {"\"x\" 'y'", "&quot;x&quot; &#39;y&#39;"},
        {"&amp;", "&amp;amp;"},
        {"Évian « é » — ok", "Évian « é » — ok"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(escape_html(in), out);
    const ReportTexts& fr = ReportTexts::select(false);
    // Both the value and the reason are escaped inside this function, so it takes raw text, unlike
    // the na helper above.
    EXPECT_EQ(value_or_not_available(fr, "x<y", "raison"), "x&lt;y");
    EXPECT_EQ(value_or_not_available(fr, std::nullopt, "l'état"), na(false, "l&#39;état"));
}

}  // namespace
