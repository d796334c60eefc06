// The readings some pages start when they are selected, the diagnostics copy, the health
// report, the profile and thermal exports and the thermal reset.
#include <string>

#include "core/actions/ui_context.h"
#include "core/actions/ui_controller.h"
#include "core/config/config_files.h"
#include "core/live/thermal_chart.h"
#include "health/compatibility.h"
#include "health/hardware_sections.h"
#include "health/health_report.h"
#include "health/profile_export.h"
#include "health/row_models.h"
#include "mirabex/hal/utf8_path.h"
#include "texts/ui_text_entries.h"
#include "window/pages.h"

namespace mirabex::ui {
namespace {

// The name the status shows: the file's own name, or the whole path when it has none.
std::string shown_file_name(const std::filesystem::path& path) {
    // A path that ends in a separator has an empty filename, which would leave the status without
    // any name.
    const auto name = path.filename();
    return path_to_utf8(name.empty() ? path : name);
}

}  // namespace

// One line for each row, with the line break put before every row but the first, so the text does
// not end in one. The source appears in parentheses only when there is one: a row of RAM, 16 Go
// and SMBIOS gives "RAM : 16 Go (SMBIOS)". No rows give an empty text.
std::string collect_diagnostic_lines(const std::vector<DiagnosticRow>& rows) {
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DiagnosticRow& row = rows[i];
        if (i > 0) text += "\r\n";
        text += row.label;
        text += " : ";
        text += row.value;
        if (!row.source.empty()) {
            text += " (";
            text += row.source;
            text += ')';
        }
    }
    return text;
}

namespace UiController {

// Three pages start something here, each at its own pace: diagnostics schedules a detection at
// every selection, devices reads the backlight on the first one only, and thermal reads the
// temperature at once, within this call.
void on_page_selected(const UiContext& context, int page) {
    const UiTexts& texts = *context.texts;
    switch (page) {
        case kDiagnosticsPage: {
            const auto window = context.window.lock();
            if (!window) return;
            window->set_property("compatibility_status", std::string(texts[ui_text::compatibility_detecting]));
            // The callback holds the context through the delay and looks the window up again when
            // it runs.
            context.scheduler->single_shot(kCompatibilityDelay, [held = context.shared_from_this()] {
                run_compatibility_detection(*held);
            });
            return;
        }
        case kDevicesPage: {
            // The flag is shared through the context and set before the window is checked, so
            // coming back to the page does not read again; the refresh button still does.
            if (*context.backlight_probed) return;
            *context.backlight_probed = true;
            if (!context.window.expired()) show_backlight_pending(context);
            return;
        }
        case kThermalPage: {
            hal::HalResult<double> temperature = context.machine.read_cpu_temperature();
            // The result is passed on whole, error included, so a failed reading also produces the
            // section's rows.
            DiagnosticSection section = build_cpu_temperature_rows(texts, context.copies->report, temperature);
            auto& store = *context.section_store;
            // The stored section is replaced only if the store reaches this page's index; a
            // shorter store is left unchanged instead of being written past its end. The model is
            // then rebuilt from the whole store, and the store is updated even when the window is
            // gone.
            if (store.size() > kThermalPage) store[kThermalPage] = std::move(section);
            if (auto window = context.window.lock()) window->set_page_sections(make_page_sections_model(store));
            return;
        }
        default: return;
    }
}

void run_compatibility_detection(const UiContext& context) {
    const auto window = context.window.lock();
    if (!window) return;
    const StartupCopies& copies = *context.copies;
    // A null pointer tells the detection that there is no catalog.
    const hal::Catalog* catalog = copies.catalog ? &*copies.catalog : nullptr;
    const std::vector<CompatibilityRow> rows = detect_compatibility(*context.texts, copies.report, catalog, copies.mtm,
                                                                    copies.product_name, *context.machine.compatibility);
    window->set_compatibility_rows(make_compatibility_rows_model(*context.texts, rows));
    // Clears the detecting text that on_page_selected put up, once the rows are in place.
    window->set_property("compatibility_status", std::string());
}

// Copies the rows held in the start-up copies, without reading the machine again. The status gives
// the number of rows on success and the clipboard's error otherwise.
void on_copy_diagnostics(const UiContext& context) {
    const auto window = context.window.lock();
    if (!window) return;
    const auto& rows = context.copies->diagnostics_rows;
    const auto copied = context.clipboard->copy_text(collect_diagnostic_lines(rows));
    const UiTexts& texts = *context.texts;
    window->set_property("copy_diagnostics_status",
                         copied ? fill_template(texts[ui_text::diagnostics_copied], std::to_string(rows.size()))
                                : fill_template(texts[ui_text::diagnostics_copy_failed], copied.error()));
}

void on_health_report(const UiContext& context) {
    const auto window = context.window.lock();
    if (!window) return;
    const auto power = context.machine.provider->read_power_status();
    // Stays empty when the power status can't be read, which keeps an unknown battery distinct
    // from an absent one in the report.
    std::optional<bool> battery_present;
    if (power) battery_present = power->battery_present;
    const StartupCopies& copies = *context.copies;
    const std::string html = build_health_report(
        HealthReportInputs{.machine = copies.summary,
                           .report = copies.report,
                           .serial_number = copies.serial_number,
                           .generated_at = unix_seconds(context.environment->now()),
                           .battery_present = battery_present},
        context.english);

    const UiTexts& texts = *context.texts;
    const auto written = context.session->write_health_report(html);
    if (!written) {
        window->set_property("health_report_status",
                             fill_template(texts[ui_text::report_failed], written.error().text));
        return;
    }
    std::string status = fill_template(texts[ui_text::report_downloaded], shown_file_name(*written));
    // The report is already on disk here, so a failure to open it does not turn the status into a
    // failure: the reason is added after the saved file's name, behind a dash.
    if (const IoStatus opened = context.session->open_in_explorer(path_to_utf8(*written)); !opened) {
        status += " \u2014 ";
        status += opened.error().text;
    }
    window->set_property("health_report_status", std::move(status));
}

// The profile is built from the start-up copies and three of the current preferences. It can fail
// twice, when the JSON is built and when the file is written; both end in the same text with their
// own error, and the first leaves no file written.
void on_export_profile(const UiContext& context) {
    const auto window = context.window.lock();
    if (!window) return;
    const UiTexts& texts = *context.texts;
    const Preferences& settings = *context.preferences;
    const auto json = export_machine_profile(context.copies->summary, context.copies->report,
                                             ExportPreferences{.run_in_background = settings.run_in_background,
                                                               .start_with_windows = settings.start_with_windows,
                                                               .auto_quiet = settings.auto_quiet});
    if (!json) {
        window->set_property("export_profile_status",
                             fill_template(texts[ui_text::profile_export_failed], json.error()));
        return;
    }
    auto written = write_config_export("profil", "json", *json, *context.environment);
    window->set_property("export_profile_status",
                         written ? fill_template(texts[ui_text::profile_saved], shown_file_name(*written))
                                 : fill_template(texts[ui_text::profile_export_failed], written.error().text));
}

// Exports the history as it stands at the click, so an export after a reset works from the emptied
// one. The status shows the whole path, where the profile export shows the file name.
void on_export_thermal_csv(const UiContext& context) {
    const auto window = context.window.lock();
    if (!window) return;
    const UiTexts& texts = *context.texts;
    const std::string csv = thermal_csv(*context.thermal_history);
    auto written = write_config_export("thermique", "csv", csv, *context.environment);
    window->set_property("thermal_status",
                         written ? fill_template(texts[ui_text::csv_saved], path_to_utf8(*written))
                                 : fill_template(texts[ui_text::csv_export_failed], written.error().text));
}

void on_reset_thermal_history(const UiContext& context) {
    const auto window = context.window.lock();
    if (!window) return;
    // Cleared before the chart is rebuilt, because thermal_chart_rows reads this same history.
    context.thermal_history->clear();
    // The two cards of an empty history (dashes and a flat curve) rather than no cards at all.
    window->set_thermal_chart(thermal_chart_rows(*context.thermal_history, *context.texts));
    window->set_property("thermal_status", std::string((*context.texts)[ui_text::thermal_history_reset]));
}

}  // namespace UiController

}  // namespace mirabex::ui
