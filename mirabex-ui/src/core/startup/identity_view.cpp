/*
 * Builds the identity card and the export summary together, in layers that overwrite each other.
 * The initial view gives every value a displayable text, a successful firmware reading replaces
 * the identity part, and the profile match then settles the profile line and the summary's
 * resolution. A failure stops at the layer reached and is told in the note, so the caller gets a
 * usable view on each path. The card holds texts in the chosen language, while the summary holds
 * the values as read and fixed English words.
 */
#include "core/startup/identity_view.h"

#include "mirabex/hal/profile_resolution.h"
#include "texts/ui_text_entries.h"

namespace mirabex::ui {
namespace {

std::string value_or(const std::optional<std::string>& value, std::string_view fallback) {
    return value ? *value : std::string(fallback);
}

// A null label means no source is known; it has to be tested because constructing a std::string
// from a null pointer is undefined.
std::string label_or_empty(const char* label) { return label ? std::string(label) : std::string(); }

std::string joined(std::string_view a, std::string_view b) {
    std::string text(a);
    text += ' ';
    text += b;
    return text;
}

// Runs after fill_identity, which resets the resolution to "none" and would erase the result found
// here.
void apply_profiles(IdentityView& view, const UiTexts& texts, const hal::MachineIdentity& identity,
                    const hal::HalResult<std::vector<hal::MachineProfile>>& loaded) {
    // The summary is left untouched here, so the exports keep the "none" set by fill_identity and
    // carry no profile fields.
    if (!loaded) {
        view[IdentityView::machine_profile] = std::string(texts[ui_text::profiles_unreadable]);
        view[IdentityView::note] =
            fill_template("{} : {}", texts[ui_text::profiles_unreadable], hal::hal_error_display(loaded.error()));
        return;
    }
    const hal::ProfileMatch match = hal::resolve_machine_profile(identity, *loaded);
    MachineSummary& summary = view.summary;
    // Copies what the summary needs out of the profile, so that the view does not depend on the
    // loaded list once this call returns.
    const auto take_profile = [&summary](const hal::MachineProfile& profile) {
        summary.profile_id = profile.id;
        summary.profile_name = profile.display_name;
        summary.capabilities = profile.capabilities;
        summary.scope = std::string(hal::profile_scope_name(profile.scope));
    };
    // The matched profile is dereferenced only for an exact or family match; the other two
    // outcomes show a fixed text and leave the summary's profile fields alone.
    switch (match.resolution) {
        case hal::ProfileResolution::exact:
            view[IdentityView::machine_profile] =
                fill_template("{} : {}", texts[ui_text::profile_exact], match.profile->display_name);
            summary.resolution = "exact";
            take_profile(*match.profile);
            break;
        case hal::ProfileResolution::family:
            view[IdentityView::machine_profile] =
                fill_template("{} : {}", texts[ui_text::profile_family], match.profile->display_name);
            summary.resolution = "family";
            take_profile(*match.profile);
            break;
        case hal::ProfileResolution::dynamic_probe:
            view[IdentityView::machine_profile] = std::string(texts[ui_text::profile_probe]);
            summary.resolution = "probe";
            break;
        case hal::ProfileResolution::unsupported:
            view[IdentityView::machine_profile] = std::string(texts[ui_text::profile_none]);
            summary.resolution = "none";
            break;
    }
}

}  // namespace

IdentityView initial_identity_view(const UiTexts& texts) {
    IdentityView view;
    // Relies on the enum order: manufacturer to bios_date are the first five fields, indices 0 to
    // 4. The five source texts that follow stay empty, as nothing has been read yet. A field
    // inserted in this range would also start as unknown.
    for (std::size_t field = IdentityView::manufacturer; field <= IdentityView::bios_date; ++field) {
        view.texts[field] = std::string(texts[ui_text::unknown_value]);
    }
    view[IdentityView::machine_profile] = std::string(texts[ui_text::profile_none]);
    view[IdentityView::data_source] = std::string(texts[ui_text::data_source_windows]);
    view[IdentityView::note] = std::string(texts[ui_text::read_only_identity_note]);
    // Without identity the summary carries no words at all.
    view.summary.resolution.clear();
    view.summary.backend.clear();
    return view;
}

void fill_identity(IdentityView& view, const UiTexts& texts, const hal::MachineIdentity& identity,
                   std::string_view platform) {
    const hal::SmbiosRecord& record = identity.smbios;
    const std::string_view unknown = texts[ui_text::unknown_value];
    view[IdentityView::manufacturer] = value_or(identity.manufacturer, unknown);
    view[IdentityView::mtm] = value_or(identity.mtm, unknown);
    view[IdentityView::product_name] = value_or(identity.display_name, unknown);
    // The version decides: vendor "Acme" with version "1.20" shows "Acme 1.20", the version alone
    // shows "1.20", and a vendor without a version shows the unknown text.
    if (!record.bios_version) {
        view[IdentityView::bios] = std::string(unknown);
    } else {
        view[IdentityView::bios] = record.bios_vendor ? joined(*record.bios_vendor, *record.bios_version) : *record.bios_version;
    }
    view[IdentityView::bios_date] = value_or(record.bios_release_date, unknown);

    const hal::IdentitySources& sources = identity.sources;
    view[IdentityView::manufacturer_source] = label_or_empty(sources.manufacturer);
    view[IdentityView::mtm_source] = label_or_empty(sources.mtm);
    view[IdentityView::product_name_source] = label_or_empty(sources.display_name);
    // Both sources are shown as "a ; b" even when they are equal; with one missing the other
    // stands alone, and with neither the text is empty.
    if (sources.bios_vendor && sources.bios_version) {
        view[IdentityView::bios_source] = fill_template("{} ; {}", sources.bios_vendor, sources.bios_version);
    } else {
        view[IdentityView::bios_source] = label_or_empty(sources.bios_vendor ? sources.bios_vendor : sources.bios_version);
    }
    view[IdentityView::bios_date_source] = label_or_empty(sources.bios_release_date);
    view.serial_number = record.system_serial_number;

    MachineSummary& summary = view.summary;
    // The summary takes the values as read, without the unknown text that the card substitutes for
    // a missing one.
    summary.manufacturer = identity.manufacturer;
    summary.mtm = identity.mtm;
    summary.model = identity.display_name;
    summary.bios_vendor = record.bios_vendor;
    summary.bios_version = record.bios_version;
    summary.bios_release_date = record.bios_release_date;
    // Holds until apply_profiles finds something better, and remains when the profiles cannot be
    // loaded.
    summary.resolution = "none";
    summary.backend = std::string(platform);
}

IdentityView read_identity_view(const UiTexts& texts, hal::FirmwareTableSource& firmware,
                                const ProfilesLoader& load_profiles, const std::filesystem::path& profiles_dir,
                                std::string_view platform) {
    // Starting from the complete initial view lets the failure path below return with only the
    // note and two summary words changed.
    IdentityView view = initial_identity_view(texts);
    const auto identity = hal::read_machine_identity(firmware);
    if (!identity) {
        view[IdentityView::note] =
            fill_template("{} : {}", texts[ui_text::identification_failed], hal::hal_error_display(identity.error()));
        // The profile export still names its words: no profile applies to a machine that could
        // not be identified, and the backend that tried is this one. Empty words would make the
        // exported document fall outside its own schema on every machine without a readable table.
        view.summary.resolution = "none";
        view.summary.backend = std::string(platform);
        return view;
    }
    fill_identity(view, texts, *identity, platform);
    // The profiles are loaded only once the identity is known, since matching needs it.
    apply_profiles(view, texts, *identity, load_profiles(profiles_dir));
    return view;
}

}  // namespace mirabex::ui
