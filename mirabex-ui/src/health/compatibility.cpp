#include "health/compatibility.h"

#include <fmt/format.h>

#include "health/text_fill.h"
#include "mirabex/hal/text.h"

namespace mirabex::ui {

namespace {

constexpr std::size_t kBacklightFeature = 131;
constexpr std::size_t kInterface = 145;
constexpr std::size_t kMsrFeature = 162;
constexpr std::size_t kUndervoltFeature = 118;
constexpr std::size_t kChargeThresholdsFeature = 181;
constexpr std::size_t kPowerPlanFeature = 97;
constexpr std::size_t kStartAtLoginFeature = 116;
constexpr std::size_t kBiosCheckFeature = 182;
constexpr std::size_t kExportFeature = 200;
constexpr std::size_t kCopyFeature = 172;
constexpr std::size_t kNoThresholdWrite = 183;
constexpr std::size_t kMsrReadOnly = 184;
constexpr std::size_t kUndervoltIntelOnly = 185;
constexpr std::size_t kRunKey = 186;
constexpr std::size_t kExportFolder = 187;
constexpr std::size_t kCatalogEntry = 188;
constexpr std::size_t kNoCatalogEntry = 189;
constexpr std::size_t kClipPresent = 190;
constexpr std::size_t kClipMissing = 191;

constexpr std::string_view kCatalogNotLoaded = "catalogue BIOS non chargé au démarrage";

template <class T>
Result<T, std::string> displayed(hal::HalResult<T> result) {
    if (!result) return fail(hal::hal_error_display(result.error()));
    return std::move(result).value();
}

CompatibilityRow row(const UiTexts& texts, std::size_t feature, std::string reason, CompatibilityStatus status) {
    return {std::move(reason), std::string(texts[feature]), static_cast<std::uint8_t>(status)};
}

CompatibilityRow row(const UiTexts& texts, std::size_t feature, std::size_t reason, CompatibilityStatus status) {
    return row(texts, feature, std::string(texts[reason]), status);
}

}  // namespace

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
        rows.push_back(row(texts, kBacklightFeature,
                           fmt::format("{} : {}", texts[kInterface], hal::keyboard_source_label(d.backlight->source)),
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

    if (d.cpu_vendor && !text::ascii_icontains(*d.cpu_vendor, "intel")) {
        rows.push_back(row(texts, kUndervoltFeature, fill_template(texts[kUndervoltIntelOnly], *d.cpu_vendor),
                           S::not_supported));
    } else {
        rows.push_back(row(texts, kUndervoltFeature, kMsrReadOnly, S::blocked));
    }

    rows.push_back(row(texts, kChargeThresholdsFeature, kNoThresholdWrite, S::not_supported));

    if (d.power_plan) {
        rows.push_back(row(texts, kPowerPlanFeature, "powercfg /setactive · " + *d.power_plan, S::available));
    } else {
        rows.push_back(row(texts, kPowerPlanFeature, d.power_plan.error(), S::blocked));
    }

    rows.push_back(row(texts, kStartAtLoginFeature, kRunKey, S::available));

    switch (d.catalog.kind) {
        case CatalogDetection::Kind::entry_found:
            rows.push_back(row(texts, kBiosCheckFeature, fill_template(texts[kCatalogEntry], d.catalog.updated),
                               S::available));
            break;
        case CatalogDetection::Kind::no_entry:
            rows.push_back(row(texts, kBiosCheckFeature, kNoCatalogEntry, S::not_supported));
            break;
        case CatalogDetection::Kind::not_loaded:
            rows.push_back(row(texts, kBiosCheckFeature, std::string(kCatalogNotLoaded), S::blocked));
            break;
    }

    rows.push_back(row(texts, kExportFeature, kExportFolder, S::available));
    rows.push_back(row(texts, kCopyFeature, d.clip_present ? kClipPresent : kClipMissing,
                       d.clip_present ? S::available : S::not_supported));
    return rows;
}

}  // namespace mirabex::ui
