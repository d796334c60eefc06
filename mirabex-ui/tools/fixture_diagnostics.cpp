/*
 * Stages the Diagnostics and Settings pages by writing window properties and list models, then
 * installs button handlers that change only those properties. Data flows in two steps: the command
 * line is first reduced to an options struct, which is then turned into rows, flags and status
 * texts. Page sections are read back from the window, changed at one index and published again as
 * a whole list, so fixtures that ran earlier keep their sections. The handlers hold the window and
 * the texts by reference, so both must outlive any click.
 */
#include "fixture_diagnostics.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/live/metric_ring.h"
#include "qt/main_window.h"
#include "qt/record_list_model.h"
#include "texts/ui_texts.h"
#include "window/ui_records.h"

namespace mirabex::ui::qt {
namespace {

// Zero-based index into the page sections, so the published list needs at least twelve entries.
constexpr int kDiagnosticsPage = 11;

// Makes an owning copy, which callers can join with + and move into records.
std::string text(const UiTexts& texts, std::size_t entry) { return std::string(texts[entry]); }

// Properties are found by name at run time: a misspelt name still compiles, and Qt then stores a
// new dynamic property that the pages do not read. The value is decoded as UTF-8, which the
// accented texts need.
void set(MainWindow& window, const char* name, const std::string& value) {
    window.setProperty(name, QString::fromStdString(value));
}

// A minute of readings around `base`, rising and falling, as the live metrics would draw it.
std::string wave(double base, double swing, double period) {
    // The second, faster sine adds up to 30 % of the swing, so values stay within base ± 1.3 ×
    // swing: a base of 24 and a swing of 12 give 8.4 to 39.6, well under the 100.0 passed below.
    MetricRing ring;
    for (int second = 0; second < 60; ++second) {
        ring.push(base + swing * std::sin(second * 6.283185307179586 / period) +
                  swing * 0.3 * std::sin(second * 1.7));
    }
    return curve_path_text(ring, 100.0);
}

// The displayed figure and the number after it are separate literals, "27 %" and 27 for instance,
// and neither is computed from the curve. Change them together.
std::vector<ui::MetricCardData> metric_cards(const UiTexts& texts) {
    return {
        {wave(24, 12, 17), text(texts, 64), "11th Gen Intel(R) Core(TM) i7-1180G7", "cpu", text(texts, 60), "27 %", 27},
        {wave(58, 3, 40), "9.3 GiB / 15.7 GiB " + text(texts, 65), "LPDDR4x · 4267 MHz", "ram", text(texts, 61), "59 %",
         59},
        {wave(8, 6, 11), text(texts, 64), "Intel(R) Iris(R) Xe Graphics", "gpu", text(texts, 62), "9 %", 9},
        {wave(30, 8, 23), text(texts, 67) + " · 4 h 12 min " + text(texts, 68), text(texts, 70), "power",
         text(texts, 63), "6.8 W", 6.8F},
    };
}

// The level picks the status text as well as being stored: 0, 1 and 2 read entries 178, 179 and
// 180. It must not be negative, since the cast to an unsigned index would turn -1 into a huge
// offset.
ui::CompatibilityRowItem compatibility_row(const UiTexts& texts, std::size_t feature, int level, std::string reason) {
    return {text(texts, feature), std::move(reason), text(texts, 178 + static_cast<std::size_t>(level)), level};
}

// The nine features in the detection's order, at every status.
std::vector<ui::CompatibilityRowItem> compatibility_rows(const UiTexts& texts, bool crowded) {
    // Crowding keeps the nine rows and changes two of them: this reason grows to several lines'
    // worth of text, and the last row moves from level 0 with entry 190 to level 1 with entry 191.
    const std::string msr_error =
        crowded ? "ressource non disponible : le pilote PawnIO n'est pas installé ou son module MSR n'a pas été "
                  "chargé (\\\\.\\PawnIO introuvable, erreur Windows 2) ; la température du processeur reste lue "
                  "par les zones thermiques ACPI"
                : "ressource non disponible : pilote PawnIO absent (\\\\.\\PawnIO introuvable)";
    return {
        compatibility_row(texts, 131, 0, text(texts, 145) + " : Lenovo WMI"),
        compatibility_row(texts, 162, 2, msr_error),
        compatibility_row(texts, 118, 2, text(texts, 184)),
        compatibility_row(texts, 181, 1, text(texts, 183)),
        compatibility_row(texts, 97, 0, "powercfg /setactive · 381b4222-f694-41f0-9685-ff5bb260df2e"),
        compatibility_row(texts, 116, 0, text(texts, 186)),
        compatibility_row(texts, 182, 0, fill_template(texts[188], "2026-10-23")),
        compatibility_row(texts, 200, 0, text(texts, 187)),
        compatibility_row(texts, 172, crowded ? 1 : 0, text(texts, crowded ? 191 : 190)),
    };
}

// Section 11 as start-up builds it: processor, cores and threads, modules, graphics, disks.
ui::PageSection diagnostics_section(const UiTexts& texts, bool crowded) {
    // Four rows are common to both variants. The plain one adds two for a total of 6, the crowded
    // one adds seven for a total of 11, and that total later appears in the copy button's answer.
    const std::string module = text(texts, 38);
    const std::string graphics = text(texts, 39);
    const std::string disk = text(texts, 40);
    const std::string gpu_source = "Registre du pilote (HardwareInformation)";
    ui::PageSection section;
    auto& rows = section.rows;
    rows.push_back({text(texts, 36), "Win32_Processor", "11th Gen Intel(R) Core(TM) i7-1180G7 @ 1.30GHz"});
    rows.push_back({text(texts, 95), "Win32_Processor", "4 / 8"});
    rows.push_back({module + " 1", "Win32_PhysicalMemory", "Samsung · 8 Go · 4267 MHz · LPDDR4x"});
    rows.push_back({module + " 2", "Win32_PhysicalMemory", "Samsung · 8 Go · 4267 MHz · LPDDR4x"});
    if (crowded) {
        rows.push_back({module + " 3", "Win32_PhysicalMemory",
                        "Micron Technology MT53E1G32D2FW-046 WT:B · 16 Go · 3200 MHz (max 4267) · DDR4 SODIMM"});
        // The name carries markup unescaped, so the page shows whether it displays hardware names
        // as literal text.
        rows.push_back({module + " 4", "Win32_PhysicalMemory", "<b>Unknown</b> <img src=ram.png> · 16 Go"});
        rows.push_back({graphics, "", text(texts, 81)});
        rows.push_back({disk + " 1", "Get-PhysicalDisk", "WDC PC SN530 SDBPMPZ-512G-1101 · 512 Go · SSD · NVMe"});
        rows.push_back({disk + " 2", "Get-PhysicalDisk",
                        "Samsung SSD 980 PRO with Heatsink 2TB (NVMe, PCIe 4.0 x4, firmware 5B2QGXA7) · 2 To · SSD"});
        rows.push_back({disk + " 3", "Get-PhysicalDisk", "Generic STORAGE DEVICE USB · 64 Go · Removable"});
        rows.push_back({disk + " 4", "Get-PhysicalDisk", "Seagate Expansion HDD · 4 To · HDD · USB"});
    } else {
        rows.push_back({graphics + " 1", gpu_source, "Intel(R) Iris(R) Xe Graphics · 2 Go"});
        rows.push_back({disk + " 1", "Get-PhysicalDisk", "WDC PC SN530 SDBPMPZ-512G-1101 · 512 Go · SSD"});
    }
    return section;
}

// The sections already published, read back, so that section 11 joins them instead of
// replacing what another page's fixture wrote.
std::vector<ui::PageSection> published_sections(MainWindow& window) {
    // A failed cast leaves model null and the loop does not run, so the caller gets an empty list
    // and must size it itself.
    auto* model = qobject_cast<RecordListModelBase*>(window.page_sections());
    std::vector<ui::PageSection> sections;
    for (int i = 0; model != nullptr && i < model->count(); ++i) {
        const QVariantMap section = model->get(i);
        // Notes and rows are copied into plain strings, so nothing here refers to the model once
        // the caller replaces the sections.
        ui::PageSection copy{section.value(QStringLiteral("note")).toString().toStdString(), {}};
        const auto* rows = dynamic_cast<const RecordListModel<DiagnosticRowItem>*>(
            section.value(QStringLiteral("rows")).value<QObject*>());
        // A section whose rows are not of the expected model type is still added, with its note
        // and no rows. Skipping it would shift the later sections to the wrong page index.
        if (rows != nullptr) {
            for (const DiagnosticRowItem& row : rows->rows()) {
                copy.rows.push_back({row.label.toStdString(), row.source.toStdString(), row.value.toStdString()});
            }
        }
        sections.push_back(std::move(copy));
    }
    return sections;
}

// The row count is captured by value: the copy answer keeps the number given here even if the
// sections are published again later.
void answer_buttons(MainWindow& window, const UiTexts& texts, std::size_t detail_rows) {
    window.on_reset_all([&window, &texts] {
        // Read-only mode returns before the checkboxes are touched, so only the status text
        // changes.
        if (window.property("read_only").toBool()) {
            set(window, "reset_all_status", text(texts, 198));
            return;
        }
        // These are the same three values that the fill function writes at start, so a reset
        // brings the boxes back to their opening state.
        window.setProperty("run_in_background_checked", true);
        window.setProperty("start_with_windows_checked", false);
        window.setProperty("auto_quiet_checked", false);
        set(window, "reset_all_status", fill_template(texts[197], "3", "1"));
    });
    window.on_copy_diagnostics([&window, &texts, detail_rows] {
        set(window, "copy_diagnostics_status", fill_template(texts[173], std::to_string(detail_rows)));
    });
    window.on_undervolt_step([&window](int step) {
        // The step is signed and the result stays in -100..0: from -30 a step of -5 gives -35,
        // while at 0 a positive step changes nothing.
        const int offset = std::clamp(window.property("undervolt_offset_mv").toInt() + step, -100, 0);
        window.setProperty("undervolt_offset_mv", offset);
        set(window, "undervolt_status", "");
    });
    // Apply only opens the confirmation. The outcome is decided in the confirm handler, and cancel
    // closes the panel without altering the offset.
    window.on_undervolt_apply([&window] { window.setProperty("undervolt_confirm_visible", true); });
    window.on_undervolt_cancel([&window] { window.setProperty("undervolt_confirm_visible", false); });
    window.on_undervolt_confirm([&window, &texts] {
        // Closed before the outcome is chosen, so all three branches leave the panel hidden.
        // Read-only is tested first and therefore wins when writes are enabled too.
        window.setProperty("undervolt_confirm_visible", false);
        if (window.property("read_only").toBool()) {
            set(window, "undervolt_status", text(texts, 193));
        } else if (window.property("undervolt_write_enabled").toBool()) {
            set(window, "undervolt_status",
                text(texts, 126) + "accès refusé : écriture MSR 0x150 refusée sur le processeur 0");
        } else {
            set(window, "undervolt_status", text(texts, 34));
        }
    });
    // The boxes keep what they were set to, except start at sign-in in read-only mode, which the
    // core puts back to the real state (no autostart entry here).
    window.on_start_with_windows_toggled([&window](bool) {
        // The new state passed by the signal is ignored, because read-only mode forces the box off
        // whichever way it was toggled.
        if (window.property("read_only").toBool()) window.setProperty("start_with_windows_checked", false);
    });
}

}  // namespace

DiagnosticsFixtureOptions take_diagnostics_fixture_options(int& argc, char** argv) {
    DiagnosticsFixtureOptions options;
    // Entry 0, the program name, stays in place. Kept arguments are packed towards the front, and
    // since kept never exceeds i, no entry is overwritten before it is read.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // At the last argument argv[i + 1] is the terminating null pointer, which strcmp must not
        // receive.
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (std::strcmp(arg, "--read-only") == 0) {
            options.read_only = true;
        } else if (std::strcmp(arg, "--detecting") == 0) {
            options.detecting = true;
        } else if (std::strcmp(arg, "--undervolt") == 0 &&
                   (std::strcmp(value, "stepper") == 0 || std::strcmp(value, "confirm") == 0)) {
            options.undervolt = std::strcmp(value, "stepper") == 0 ? DiagnosticsFixtureOptions::Undervolt::stepper
                                                                   : DiagnosticsFixtureOptions::Undervolt::confirm;
            // Steps over the value, which would otherwise be kept as a stray argument and refused
            // by the launcher.
            ++i;
        } else {
            // The launcher's own crowded data crowds these pages too; the option stays its.
            if (std::strcmp(arg, "--data") == 0 && std::strcmp(value, "crowded") == 0) options.crowded = true;
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    // Restores the null terminator after the shortening. For "prog --read-only --page 7", argc
    // drops from 4 to 3 and argv[3] becomes null.
    argv[argc] = nullptr;
    return options;
}

void fill_diagnostics_fixture(MainWindow& window, const UiTexts& texts, const DiagnosticsFixtureOptions& options) {
    using Undervolt = DiagnosticsFixtureOptions::Undervolt;
    window.setProperty("read_only", options.read_only);
    window.setProperty("run_in_background_checked", true);
    window.setProperty("start_with_windows_checked", false);
    window.setProperty("auto_quiet_checked", false);

    auto* curves = qobject_cast<RecordListModelBase*>(window.metric_curves());
    // Cards published by another fixture win; these are a fallback for an empty model.
    if (curves != nullptr && curves->count() == 0) window.set_metric_curves(metric_cards(texts));

    if (options.detecting) {
        set(window, "compatibility_status", text(texts, 177));
    } else {
        // While detecting, this call is skipped, so the rows model keeps what it held and only the
        // status text is set.
        window.set_compatibility_rows(compatibility_rows(texts, options.crowded));
        set(window, "compatibility_status", "");
    }

    std::vector<ui::PageSection> sections = published_sections(window);
    // Pads a short or empty list with blank sections so that index 11 exists. A longer list is
    // left at its size.
    if (sections.size() <= static_cast<std::size_t>(kDiagnosticsPage)) sections.resize(kDiagnosticsPage + 1);
    sections[kDiagnosticsPage] = diagnostics_section(texts, options.crowded);
    const std::size_t detail_rows = sections[kDiagnosticsPage].rows.size();
    window.set_page_sections(sections);

    // Both stepper and confirm enable writing; confirm also opens the panel. Only note leaves the
    // offset at 0, the others start at -30, inside the range the step handler allows.
    window.setProperty("undervolt_write_enabled", options.undervolt != Undervolt::note);
    window.setProperty("undervolt_confirm_visible", options.undervolt == Undervolt::confirm);
    window.setProperty("undervolt_offset_mv", options.undervolt == Undervolt::note ? 0 : -30);

    if (options.crowded) {
        set(window, "reset_all_status", fill_template(texts[197], "3", "1"));
        set(window, "copy_diagnostics_status",
            fill_template(texts[174], "clip.exe a renvoyé 1 : le presse-papiers est occupé par une autre application "
                                      "(OpenClipboard a échoué après 5 essais)"));
        set(window, "undervolt_status", text(texts, 126) + "accès refusé : écriture MSR 0x150 refusée sur le processeur 0");
    }
    answer_buttons(window, texts, detail_rows);
}

}  // namespace mirabex::ui::qt
