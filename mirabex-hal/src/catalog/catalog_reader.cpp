// Reading and validating a BIOS release catalog text.
#include <fmt/format.h>

#include "mirabex/hal/catalog.h"
#include "mirabex/hal/text.h"
#include "records/toml_record.h"

namespace mirabex::hal {

namespace {

using toml_record::Done;
using toml_record::Field;
using toml_record::Read;

// Turns catalog TOML into a Catalog, first by structure and then by content. Each record reader
// hands read_record a field table and a callback that picks the member by index; store moves the
// value in or passes the error on. The readers nest, from catalog to entry to release.
// load_bios_catalog then checks the schema version and the content rules, and stops at the first
// one broken.
template <class T, class U>
Done store(Read<U> read, T& target) {
    if (!read) return fail(std::move(read).error());
    target = std::move(*read);
    return Unit{};
}

Read<Release> read_release(const toml::node& node) {
    // The callback picks members by position in this table: 0 is version, 1 is bios_id and the
    // rest is date. Reordering the table without the callback would swap values silently, as all
    // three are strings.
    static constexpr Field fields[] = {{"version", true}, {"bios_id", true}, {"date", true}};
    Release release;
    Done done = toml_record::read_record(node, "struct Release", fields, [&](std::size_t index, const toml::node& value) {
        std::string& target = index == 0 ? release.version : index == 1 ? release.bios_id : release.date;
        return store(toml_record::read_string(value), target);
    });
    if (!done) return fail(std::move(done).error());
    return release;
}

Read<CatalogEntry> read_entry(const toml::node& node) {
    // The switch below follows this order, so a field added or moved here needs its case changed
    // too.
    static constexpr Field fields[] = {
        {"model", true}, {"mtm", false}, {"model_contains", false}, {"source", true}, {"releases", true}};
    CatalogEntry entry;
    Done done = toml_record::read_record(
        node, "struct CatalogEntry", fields, [&](std::size_t index, const toml::node& value) -> Done {
            switch (index) {
                case 0: return store(toml_record::read_string(value), entry.model);
                case 1: return store(toml_record::read_string_list(value), entry.mtm);
                case 2: return store(toml_record::read_string_list(value), entry.model_contains);
                case 3: return store(toml_record::read_string(value), entry.source);
                // Index 4, releases; as the default it also gives the lambda a return on every
                // path.
                default: return store(toml_record::read_list<Release>(value, read_release), entry.releases);
            }
        });
    if (!done) return fail(std::move(done).error());
    return entry;
}

Read<Catalog> read_catalog_table(const toml::table& root) {
    static constexpr Field fields[] = {{"schema_version", true}, {"updated", true}, {"entries", false}};
    Catalog catalog;
    Done done = toml_record::read_record(
        root, "struct Catalog", fields, [&](std::size_t index, const toml::node& value) -> Done {
            switch (index) {
                case 0: return store(toml_record::read_u32(value), catalog.schema_version);
                case 1: return store(toml_record::read_string(value), catalog.updated);
                default: return store(toml_record::read_list<CatalogEntry>(value, read_entry), catalog.entries);
            }
        });
    if (!done) return fail(std::move(done).error());
    return catalog;
}

// Whitespace alone counts as blank. The decoded text lives until the end of the full expression,
// so the trimmed result can still be tested.
bool is_blank(std::string_view s) { return text::trim(text::decode_utf8_lossy(s)).empty(); }

Failure<CatalogError> invalid(std::string message) { return fail(CatalogError{CatalogError::Invalid{std::move(message)}}); }

}  // namespace

std::string CatalogError::text() const {
    return std::visit(
        [](const auto& error) -> std::string {
            using E = std::decay_t<decltype(error)>;
            if constexpr (std::is_same_v<E, Toml>) {
                return "TOML invalide : " + error.message;
            } else if constexpr (std::is_same_v<E, UnsupportedSchemaVersion>) {
                return fmt::format("version de schéma {} non supportée (attendu {})", error.version,
                                   supported_catalog_schema_version);
            } else {
                // Only the Invalid alternative is left for this branch.
                return "catalogue invalide : " + error.message;
            }
        },
        value);
}

Result<Catalog, CatalogError> load_bios_catalog(std::string_view text) {
    auto read = toml_record::read_document<Catalog>(text, read_catalog_table);
    if (!read) return fail(CatalogError{CatalogError::Toml{std::move(read).error()}});
    Catalog& catalog = *read;
    // This comes before the content rules, so a readable catalog of another schema is reported by
    // its version and not by a rule that may not apply to it.
    if (catalog.schema_version != supported_catalog_schema_version) {
        return fail(CatalogError{CatalogError::UnsupportedSchemaVersion{catalog.schema_version}});
    }
    if (is_blank(catalog.updated)) return invalid("date de mise à jour absente");
    for (const CatalogEntry& entry : catalog.entries) {
        if (entry.releases.empty()) return invalid(fmt::format("« {} » : aucune version publiée", entry.model));
        if (is_blank(entry.source)) return invalid(fmt::format("« {} » : source absente", entry.model));
        // With both lists empty, find_catalog_entry could never return this entry.
        if (entry.mtm.empty() && entry.model_contains.empty()) {
            return invalid(fmt::format("« {} » : aucun critère de correspondance", entry.model));
        }
        for (const Release& release : entry.releases) {
            if (is_blank(release.bios_id) || is_blank(release.date)) {
                return invalid(fmt::format("« {} » : version publiée incomplète", entry.model));
            }
        }
    }
    // catalog is a reference into read, so without the explicit move the whole catalog would be
    // copied.
    return std::move(catalog);
}

}  // namespace mirabex::hal
