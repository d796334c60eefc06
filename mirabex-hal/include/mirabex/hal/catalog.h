// The catalog of published BIOS releases, and where the installed BIOS stands in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mirabex/hal/result.h"

namespace mirabex::hal {

struct Release {
    std::string version;  // readable number, e.g. "1.47"
    std::string bios_id;  // firmware identifier, e.g. "R02ET74W"
    std::string date;
    friend bool operator==(const Release&, const Release&) = default;
};

struct CatalogEntry {
    std::string model;
    std::vector<std::string> mtm;
    std::vector<std::string> model_contains;
    std::string source;
    std::vector<Release> releases;  // oldest first: the last one is the latest published
    friend bool operator==(const CatalogEntry&, const CatalogEntry&) = default;
};

struct Catalog {
    std::uint32_t schema_version = 0;
    std::string updated;
    std::vector<CatalogEntry> entries;
    friend bool operator==(const Catalog&, const Catalog&) = default;
};

inline constexpr std::uint32_t supported_catalog_schema_version = 1;

struct CatalogError {
    struct Toml {
        std::string message;
    };
    struct UnsupportedSchemaVersion {
        std::uint32_t version = 0;
    };
    struct Invalid {
        std::string message;
    };

    std::variant<Toml, UnsupportedSchemaVersion, Invalid> value;

    std::string text() const;
};

// Reads and validates a catalog text; only the first fault is reported.
Result<Catalog, CatalogError> load_bios_catalog(std::string_view text);

// The catalog compiled into the library, byte for byte as kept in the source tree.
std::string_view embedded_bios_catalog();

enum class BiosReleaseStatus : std::uint8_t { Latest, Outdated, NotListed };

// By machine type first (trimmed, ASCII case ignored), then by a fragment of the model name.
// The result points into `catalog`.
const CatalogEntry* find_catalog_entry(const Catalog& catalog, const std::optional<std::string>& mtm,
                                       const std::optional<std::string>& model_name);

// Where the (trimmed) BIOS identifier stands among the entry's releases.
BiosReleaseStatus bios_release_status(const CatalogEntry& entry, std::string_view bios_id);

}  // namespace mirabex::hal
