// Builds the machine identity from the SMBIOS strings: cleaning, MTM, commercial name.
#include "mirabex/hal/identity.h"

#include <array>
#include <cstring>

#include "mirabex/hal/text.h"

namespace mirabex::hal {

// Builds the machine identity from SMBIOS strings and records which field each value came from.
// read_machine_identity reads the table, parses it and passes the record on;
// build_machine_identity cleans the strings, derives the MTM from the product name and picks the
// first usable display name. The sources are C string labels, so equality compares their text, and
// null equals only null.
bool operator==(const IdentitySources& a, const IdentitySources& b) {
    const auto same = [](const char* x, const char* y) {
        return x == y || (x != nullptr && y != nullptr && std::strcmp(x, y) == 0);
    };
    return same(a.manufacturer, b.manufacturer) && same(a.mtm, b.mtm) && same(a.display_name, b.display_name) &&
           same(a.bios_vendor, b.bios_vendor) && same(a.bios_version, b.bios_version) &&
           same(a.bios_release_date, b.bios_release_date);
}

namespace {

// Entries are compared with the whole trimmed string, ignoring ASCII case: "None" is dropped,
// "None-X" is kept.
constexpr std::array<std::string_view, 9> placeholders{
    "n/a",           "none",           "undefined",      "not specified",          "system version",
    "not applicable", "default string", "system product name", "to be filled by o.e.m.",
};

bool is_ascii_alnum(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// Absent, blank and placeholder strings all become nullopt, so callers have a single case to test.
std::optional<std::string> clean_smbios_string(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    const std::string_view trimmed = text::trim(*value);
    if (trimmed.empty()) return std::nullopt;
    for (std::string_view placeholder : placeholders) {
        if (text::ascii_iequals(trimmed, placeholder)) return std::nullopt;
    }
    return std::string(trimmed);
}

// Takes the first four characters, which must be a digit and three ASCII letters or digits, and
// ignores the rest: "20xw001" gives "20XW", while "Model 5" gives nullopt at its first letter.
std::optional<std::string> extract_mtm(std::string_view value) {
    const std::string_view trimmed = text::trim(value);
    std::string mtm;
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= trimmed.size()) return std::nullopt;
        const char32_t c = text::next_code_point(trimmed, pos);
        if (!is_ascii_alnum(c)) return std::nullopt;
        if (i == 0 && !(c >= '0' && c <= '9')) return std::nullopt;
        // The checks above leave only ASCII, so the cast to char loses nothing.
        mtm.push_back(text::ascii_upper(static_cast<char>(c)));
    }
    return mtm;
}

MachineIdentity build_machine_identity(SmbiosRecord record) {
    MachineIdentity identity;
    const auto product = clean_smbios_string(record.system_product_name);
    if (product) identity.mtm = extract_mtm(*product);

    struct Candidate {
        std::optional<std::string> value;
        const char* label;
    };
    // Order is preference. The product name competes only when it gave no MTM, so a machine code
    // is not shown as a name.
    std::array<Candidate, 4> candidates{{
        {clean_smbios_string(record.system_version), identity_labels::version},
        {clean_smbios_string(record.system_family), identity_labels::family},
        {identity.mtm ? std::nullopt : product, identity_labels::product_name},
        {clean_smbios_string(record.baseboard_product), identity_labels::baseboard_product},
    }};
    for (Candidate& candidate : candidates) {
        if (candidate.value) {
            identity.display_name = std::move(candidate.value);
            identity.sources.display_name = candidate.label;
            break;
        }
    }

    identity.manufacturer = clean_smbios_string(record.system_manufacturer);
    if (identity.manufacturer) identity.sources.manufacturer = identity_labels::manufacturer;
    if (identity.mtm) identity.sources.mtm = identity_labels::product_name;
    // The BIOS labels depend on the raw strings being present, not on cleaning.
    if (record.bios_vendor) identity.sources.bios_vendor = identity_labels::bios_vendor;
    if (record.bios_version) identity.sources.bios_version = identity_labels::bios_version;
    if (record.bios_release_date) identity.sources.bios_release_date = identity_labels::bios_release_date;
    // The move comes last because the lines above still read the record.
    identity.smbios = std::move(record);
    return identity;
}

HalResult<MachineIdentity> read_machine_identity(FirmwareTableSource& source) {
    auto table = source.read_smbios_table();
    if (!table) return fail(std::move(table).error());
    auto record = parse_smbios(*table);
    if (!record) return fail(std::move(record).error());
    return build_machine_identity(std::move(record).value());
}

}  // namespace mirabex::hal
