/*
 * Builds the feature matrix in two steps: the machine is probed and each outcome is stored in a
 * detection record, then that record alone is turned into rows. The second step calls no probe, so
 * it can run on a record made by hand. Probe errors become display text as soon as they are read,
 * and that text later serves as the row's reason. Rows come out in a fixed order and number
 * whatever was found, and some features have a fixed status that depends on no probe.
 */
#include "health/compatibility.h"

#include <fmt/format.h>

#include "health/text_fill.h"
#include "mirabex/hal/text.h"
#include "texts/ui_text_entries.h"

namespace mirabex::ui {

namespace {

// The matrix names each feature by the text its own page shows for it.
constexpr std::size_t kBacklightFeature = ui_text::backlight_title;
constexpr std::size_t kMsrFeature = ui_text::msr_temperature_label;
constexpr std::size_t kUndervoltFeature = ui_text::undervolt_feature;
constexpr std::size_t kChargeThresholdsFeature = ui_text::charge_thresholds_feature;
constexpr std::size_t kPowerPlanFeature = ui_text::power_plan_label;
constexpr std::size_t kStartAtLoginFeature = ui_text::start_with_windows_label;
constexpr std::size_t kBiosCheckFeature = ui_text::bios_check_feature;
constexpr std::size_t kExportFeature = ui_text::export_profile_label;
constexpr std::size_t kCopyFeature = ui_text::copy_diagnostics_label;

// Shown as it stands, not looked up in the texts table.
constexpr std::string_view kCatalogNotLoaded = "catalogue BIOS non chargé au démarrage";

// Swaps the library's error for its display text and moves a successful value through, so the
// detection record holds plain strings for errors.
template <class T>
Result<T, std::string> displayed(hal::HalResult<T> result) {
    if (!result) return fail(hal::hal_error_display(result.error()));
    return std::move(result).value();
}

// The reason comes first in the braces because CompatibilityRow declares it before the feature;
// both are strings, so a swap would still compile.
CompatibilityRow row(const UiTexts& texts, std::size_t feature, std::string reason, CompatibilityStatus status) {
    return {std::move(reason), std::string(texts[feature]), static_cast<std::uint8_t>(status)};
}

// Takes the reason as an index into the texts, then defers to the overload above.
CompatibilityRow row(const UiTexts& texts, std::size_t feature, std::size_t reason, CompatibilityStatus status) {
    return row(texts, feature, std::string(texts[reason]), status);
}

}  // namespace

// Matching ignores ASCII case and looks anywhere in the name; a name with neither word gives
// nothing, just as a missing processor record does.
std::optional<std::string> cpu_vendor_of(const hal::SystemReport& report) {
    if (!report.cpu) return std::nullopt;
    if (text::ascii_icontains(report.cpu->name, "intel")) return "Intel";
    if (text::ascii_icontains(report.cpu->name, "amd")) return "AMD";
    return std::nullopt;
}

std::vector<CompatibilityRow> detect_compatibility(const UiTexts& texts, const hal::SystemReport& report,
                                                   const hal::Catalog* catalog,
                                                   const std::optional<std::string>& mtm,
                                                   const std::optional<std::string>& model,
                                                   CompatibilityProbes& probes) {
    CompatibilityDetection detection;
    detection.backlight = displayed(probes.read_keyboard_backlight());
    detection.cpu_temperature = displayed(probes.read_cpu_package_temperature());
    detection.power_plan = displayed(probes.active_power_plan());
    // With a null catalog the record keeps its default kind, not_loaded, which is reported as
    // blocked and not as a missing entry.
    if (catalog != nullptr) {
        if (hal::find_catalog_entry(*catalog, mtm, model) != nullptr) {
            detection.catalog = {CatalogDetection::Kind::entry_found, catalog->updated};
        } else {
            detection.catalog = {CatalogDetection::Kind::no_entry, {}};
        }
    }
    detection.cpu_vendor = cpu_vendor_of(report);
    detection.clip_present = probes.clipboard_available();
    return build_compatibility_rows(texts, detection);
}

std::vector<CompatibilityRow> build_compatibility_rows(const UiTexts& texts, const CompatibilityDetection& d) {
    using S = CompatibilityStatus;
    std::vector<CompatibilityRow> rows;
    rows.reserve(9);

    if (d.backlight) {
        rows.push_back(row(
            texts, kBacklightFeature,
            fmt::format("{} : {}", texts[ui_text::interface_label], hal::keyboard_source_label(d.backlight->source)),
            S::available));
    } else {
        rows.push_back(row(texts, kBacklightFeature, d.backlight.error(), S::not_supported));
    }

    if (d.cpu_temperature) {
        rows.push_back(row(texts, kMsrFeature, "MSR 0x1A2 / 0x19C · " + fixed(*d.cpu_temperature, 1) + " °C",
                           S::available));
    } else {
        // The library's refusal on another maker's processor reads "processeur non Intel (...)":
        // that is a processor without these registers, not a driver in the way.
        const bool not_intel = text::ascii_icontains(d.cpu_temperature.error(), "non intel");
        rows.push_back(row(texts, kMsrFeature, d.cpu_temperature.error(), not_intel ? S::not_supported : S::blocked));
    }

    // An unknown vendor goes to the else branch: only a processor known to be of another maker is
    // called unsupported. "AMD" gives not_supported, while "Intel" or no vendor gives blocked.
    if (d.cpu_vendor && !text::ascii_icontains(*d.cpu_vendor, "intel")) {
        rows.push_back(row(texts, kUndervoltFeature,
                           fill_template(texts[ui_text::undervolt_intel_only_reason], *d.cpu_vendor),
                           S::not_supported));
    } else {
        rows.push_back(row(texts, kUndervoltFeature, ui_text::msr_read_only_reason, S::blocked));
    }

    rows.push_back(row(texts, kChargeThresholdsFeature, ui_text::no_threshold_write_reason, S::not_supported));

    if (d.power_plan) {
        rows.push_back(row(texts, kPowerPlanFeature, "powercfg /setactive · " + *d.power_plan, S::available));
    } else {
        // A failed power plan read counts as blocked, where a failed backlight read counts as not
        // supported.
        rows.push_back(row(texts, kPowerPlanFeature, d.power_plan.error(), S::blocked));
    }

    rows.push_back(row(texts, kStartAtLoginFeature, ui_text::run_key_reason, S::available));

    // Each kind pushes exactly one row, which keeps the matrix at nine; a new kind needs its own
    // case here.
    switch (d.catalog.kind) {
        case CatalogDetection::Kind::entry_found:
            rows.push_back(row(texts, kBiosCheckFeature,
                               fill_template(texts[ui_text::catalog_entry_reason], d.catalog.updated), S::available));
            break;
        case CatalogDetection::Kind::no_entry:
            rows.push_back(row(texts, kBiosCheckFeature, ui_text::no_catalog_entry_reason, S::not_supported));
            break;
        case CatalogDetection::Kind::not_loaded:
            rows.push_back(row(texts, kBiosCheckFeature, std::string(kCatalogNotLoaded), S::blocked));
            break;
    }

    rows.push_back(row(texts, kExportFeature, ui_text::export_folder_reason, S::available));
    // The same flag picks both the reason and the status, so the two cannot disagree.
    rows.push_back(row(texts, kCopyFeature,
                       d.clip_present ? ui_text::clip_present_reason : ui_text::clip_missing_reason,
                       d.clip_present ? S::available : S::not_supported));
    return rows;
}

}  // namespace mirabex::ui
