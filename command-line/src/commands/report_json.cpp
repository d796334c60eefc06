// The JSON text of the two reports.
#include <nlohmann/json.hpp>

#include "commands/reports.h"

namespace mirabex::cli {

namespace {

using Json = nlohmann::ordered_json;

// A value that is present but empty stays "" in the report, distinct from null.
Json text_or_null(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }
// The null test has to come first: building a JSON string from a null char pointer is undefined
// behaviour.
Json label_or_null(const char* label) { return label ? Json(label) : Json(nullptr); }

std::string pretty(const Json& document) {
    // Identity strings are valid UTF-8 already; replacing is only a guard against a throw.
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// Keys are printed in the order they are assigned here, since ordered_json keeps insertion order;
// moving a line changes the report. The absent values are written as null, so the set of keys is
// the same for every machine.
std::string render_detect_report(const DetectReport& report) {
    const hal::MachineIdentity& id = report.identity;
    Json out = Json::object();
    out["notice"] = kNotice;
    out["backend"] = report.backend;
    out["manufacturer"] = text_or_null(id.manufacturer);
    out["mtm"] = text_or_null(id.mtm);
    out["display_name"] = text_or_null(id.display_name);
    out["bios_vendor"] = text_or_null(id.smbios.bios_vendor);
    out["bios_version"] = text_or_null(id.smbios.bios_version);
    out["bios_release_date"] = text_or_null(id.smbios.bios_release_date);
    out["resolution"] = report.resolution;
    out["profile_id"] = text_or_null(report.profile_id);
    out["profiles_loaded"] = report.profiles_loaded;
    // Repeats the six identity keys of the outer object, so that a reader can pair a value with
    // its label by name. A field added above needs its line here too.
    Json sources = Json::object();
    sources["manufacturer"] = label_or_null(id.sources.manufacturer);
    sources["mtm"] = label_or_null(id.sources.mtm);
    sources["display_name"] = label_or_null(id.sources.display_name);
    sources["bios_vendor"] = label_or_null(id.sources.bios_vendor);
    sources["bios_version"] = label_or_null(id.sources.bios_version);
    sources["bios_release_date"] = label_or_null(id.sources.bios_release_date);
    out["sources"] = std::move(sources);
    return pretty(out);
}

std::string render_profiles_report(const std::vector<ProfileSummary>& profiles) {
    // Starting from an explicit array makes an empty list print as [], where a default Json would
    // print null.
    Json list = Json::array();
    for (const ProfileSummary& p : profiles) {
        Json entry = Json::object();
        entry["id"] = p.id;
        entry["display_name"] = p.display_name;
        entry["scope"] = p.scope;
        // A count, not the capabilities themselves: a profile with three of them gives 3.
        entry["capabilities"] = p.capabilities;
        list.push_back(std::move(entry));
    }
    Json out = Json::object();
    out["notice"] = kNotice;
    out["profiles"] = std::move(list);
    return pretty(out);
}

}  // namespace mirabex::cli
