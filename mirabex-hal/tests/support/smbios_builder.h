// Builds SMBIOS structure tables for tests, one structure at a time.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace mirabex::testing {

class SmbiosBuilder {
public:
    // A structure whose formatted area is `formatted` (type, length and handle are added),
    // followed by `strings` and the closing NUL pair.
    SmbiosBuilder& structure(std::uint8_t type, std::vector<std::uint8_t> fields,
                             std::initializer_list<std::string> strings = {}) {
        const std::size_t length = 4 + fields.size();
        bytes_.push_back(type);
        bytes_.push_back(static_cast<std::uint8_t>(length));
        bytes_.push_back(0x34);
        bytes_.push_back(0x12);
        bytes_.insert(bytes_.end(), fields.begin(), fields.end());
        append_strings(strings);
        return *this;
    }
    SmbiosBuilder& raw(std::initializer_list<std::uint8_t> bytes) {
        bytes_.insert(bytes_.end(), bytes);
        return *this;
    }
    SmbiosBuilder& end_of_table() { return structure(127, {}); }

    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

    // The table behind the firmware's 8-byte header with the given announced length.
    std::vector<std::uint8_t> with_header(std::uint32_t announced) const {
        std::vector<std::uint8_t> raw{0, 3, 4, 0, static_cast<std::uint8_t>(announced),
                                      static_cast<std::uint8_t>(announced >> 8),
                                      static_cast<std::uint8_t>(announced >> 16),
                                      static_cast<std::uint8_t>(announced >> 24)};
        raw.insert(raw.end(), bytes_.begin(), bytes_.end());
        return raw;
    }

private:
    void append_strings(std::initializer_list<std::string> strings) {
        if (strings.size() == 0) {
            bytes_.push_back(0);
        }
        for (const std::string& s : strings) {
            bytes_.insert(bytes_.end(), s.begin(), s.end());
            bytes_.push_back(0);
        }
        bytes_.push_back(0);
    }

    std::vector<std::uint8_t> bytes_;
};

// Type-0 formatted fields: vendor 1, version 2, start segment, release date 3, ROM size.
inline std::vector<std::uint8_t> bios_fields(std::uint8_t vendor = 1, std::uint8_t version = 2,
                                             std::uint8_t date = 3) {
    return {vendor, version, 0x00, 0xF0, date, 0xFF};
}

// Type-1 formatted fields up to and including the family (formatted length 27).
inline std::vector<std::uint8_t> system_fields(std::uint8_t manufacturer = 1, std::uint8_t product = 2,
                                               std::uint8_t version = 3, std::uint8_t serial = 4,
                                               std::uint8_t family = 5) {
    std::vector<std::uint8_t> f{manufacturer, product, version, serial};
    f.resize(0x1A - 4, 0);  // UUID, wake-up type, SKU
    f.push_back(family);
    return f;
}

}  // namespace mirabex::testing
