// Walks the SMBIOS structure table and keeps the first BIOS, System and Baseboard strings.
#include <array>
#include <string>

#include "mirabex/hal/smbios.h"
#include "mirabex/hal/text.h"

namespace mirabex::hal {

namespace {

// Ties a place in the structure to the record member it fills, so supporting another string takes
// only a new table row.
struct StringField {
    std::size_t offset;  // of the string-number byte within the formatted area
    std::optional<std::string> SmbiosRecord::*field;
};

// Offsets count from the start of the structure, its four-byte header included.
constexpr std::array bios_fields{
    StringField{0x04, &SmbiosRecord::bios_vendor},
    StringField{0x05, &SmbiosRecord::bios_version},
    StringField{0x08, &SmbiosRecord::bios_release_date},
};
constexpr std::array system_fields{
    StringField{0x04, &SmbiosRecord::system_manufacturer},
    StringField{0x05, &SmbiosRecord::system_product_name},
    StringField{0x06, &SmbiosRecord::system_version},
    StringField{0x1A, &SmbiosRecord::system_family},
    StringField{0x07, &SmbiosRecord::system_serial_number},
};
constexpr std::array baseboard_fields{
    StringField{0x05, &SmbiosRecord::baseboard_product},
};

// The byte at the offset is a string number counted from 1: a 2 selects strings[1]. Zero means no
// string, and a number beyond the set is skipped. A blank string leaves the member unset.
template <std::size_t N>
void fill_fields(SmbiosRecord& record, const std::array<StringField, N>& fields,
                 std::span<const std::uint8_t> formatted, const std::vector<std::string>& strings) {
    for (const StringField& f : fields) {
        if (f.offset >= formatted.size()) continue;  // field beyond this structure's formatted area
        const std::size_t number = formatted[f.offset];
        if (number == 0 || number > strings.size()) continue;
        const std::string_view trimmed = text::trim(strings[number - 1]);
        if (!trimmed.empty()) record.*(f.field) = std::string(trimmed);
    }
}

HalError invalid_structure(std::size_t offset) {
    return HalError::invalid("structure SMBIOS invalide à l'offset " + text::format_unsigned(offset));
}

HalError unterminated_strings() { return HalError::invalid("section de chaînes SMBIOS non terminée"); }

}  // namespace

// The end of the span closes the last string, so "A", 0, "B" gives two strings. An empty span
// would give one empty string, which is why parse_smbios calls this only when there are bytes.
std::vector<std::string> split_string_set(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> strings;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || bytes[i] == 0) {
            strings.push_back(text::decode_utf8_lossy(bytes.subspan(start, i - start)));
            start = i + 1;
        }
    }
    return strings;
}

// Goes from structure to structure until type 127 or until fewer than four bytes remain, so an
// empty table gives an empty record. A malformed structure fails the whole parse, even one whose
// type is not kept.
HalResult<SmbiosRecord> parse_smbios(std::span<const std::uint8_t> table) {
    SmbiosRecord record;
    bool seen_bios = false, seen_system = false, seen_baseboard = false;
    const std::size_t n = table.size();
    std::size_t p = 0;
    std::vector<std::string> strings;
    while (p + 4 <= n) {
        const std::uint8_t type = table[p];
        const std::size_t formatted_length = table[p + 1];
        // A length below 4 would not cover the header. Comparing with n - p, which cannot wrap
        // since p stays within the table, keeps the formatted area inside it.
        if (formatted_length < 4 || formatted_length > n - p) return fail(invalid_structure(p));
        const std::size_t s = p + formatted_length;
        // Two zero bytes must follow the formatted area even when there are no strings.
        if (s + 1 >= n) return fail(unterminated_strings());
        std::size_t k = s;
        while (k + 1 < n && !(table[k] == 0 && table[k + 1] == 0)) ++k;
        if (k + 1 >= n) return fail(unterminated_strings());

        const auto formatted = table.subspan(p, formatted_length);
        // The first structure of each type wins; later ones are only stepped over.
        const bool wanted = (type == 0 && !seen_bios) || (type == 1 && !seen_system) || (type == 2 && !seen_baseboard);
        if (wanted) {
            strings.clear();
            // k is at the first of the two closing zeros, so the span leaves both out. k equals s
            // when the structure has no strings.
            if (k > s) strings = split_string_set(table.subspan(s, k - s));
            if (type == 0) {
                fill_fields(record, bios_fields, formatted, strings);
                seen_bios = true;
            } else if (type == 1) {
                fill_fields(record, system_fields, formatted, strings);
                seen_system = true;
            } else {
                fill_fields(record, baseboard_fields, formatted, strings);
                seen_baseboard = true;
            }
        } else if (type == 127) {
            return record;
        }
        // Past both zeros, to the next structure's header.
        p = k + 2;
    }
    return record;
}

// The first eight bytes are a header whose bytes 4 to 7 hold the table length, lowest byte first:
// 0x10, 0x02, 0, 0 means 528. Bytes beyond that length are dropped.
HalResult<std::vector<std::uint8_t>> extract_rsmb_table(std::span<const std::uint8_t> raw) {
    if (raw.size() < 8) return invalid("en-tête RSMB trop court");
    const std::uint64_t length = static_cast<std::uint64_t>(raw[4]) | (static_cast<std::uint64_t>(raw[5]) << 8) |
                                 (static_cast<std::uint64_t>(raw[6]) << 16) |
                                 (static_cast<std::uint64_t>(raw[7]) << 24);
    // The sum is done in 64 bits, so even the largest 32-bit length cannot wrap and pass the
    // check.
    if (8 + length > raw.size()) return invalid("longueur RSMB incohérente");
    return std::vector<std::uint8_t>(raw.begin() + 8, raw.begin() + 8 + static_cast<std::ptrdiff_t>(length));
}

}  // namespace mirabex::hal
