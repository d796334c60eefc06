// Reading a machine profile text into a MachineProfile: structure and kinds only, no rules.
#include <array>

#include "mirabex/hal/profile.h"
#include "records/toml_record.h"

namespace mirabex::hal {

namespace {

using toml_record::Done;
using toml_record::Field;
using toml_record::Read;

// The position in this list is the method's number throughout: read_method returns it, access_for
// and method_shapes are indexed by it, and access_method_name looks it up from the variant's
// index. A new method must therefore take the same place in all of them and among the alternatives
// of Access::method.
constexpr std::array<std::string_view, 5> method_names = {"msr", "ec", "wmi", "acpi", "platform_profile"};
// Positions are cast to Confidence when reading and back in confidence_name, so the order must
// match the enumerators' values.
constexpr std::array<std::string_view, 3> confidence_names = {"validated", "documented", "assumed"};
// Tied to the values of ProfileScope in the same way.
constexpr std::array<std::string_view, 2> scope_names = {"model", "family"};

// The keys each access method takes, in declared order, and its name in length errors.
struct MethodShape {
    std::string_view variant;
    std::array<std::string_view, 2> keys;
    // How many entries of keys are real; the rest are empty padding.
    std::size_t key_count;
};
// Same order as method_names. The order of keys within a shape is also the order of values in the
// array form, and the field number that read_access_field receives.
constexpr std::array<MethodShape, 5> method_shapes = {{
    {"Access::Msr", {"address", ""}, 1},
    {"Access::Ec", {"offset", ""}, 1},
    {"Access::Wmi", {"class", "property"}, 2},
    {"Access::Acpi", {"path", ""}, 1},
    {"Access::PlatformProfile", {"", ""}, 0},
}};

// Gives an empty Access holding the alternative for that number, which read_access_field then
// fills. The default takes number 4, the last one read_method can return.
Access access_for(std::size_t method) {
    switch (method) {
        case 0: return Access{Access::Msr{}};
        case 1: return Access{Access::Ec{}};
        case 2: return Access{Access::Wmi{}};
        case 3: return Access{Access::Acpi{}};
        default: return Access{Access::PlatformProfile{}};
    }
}

// Returns the position in method_names, not the name. The comparison is exact, so "MSR" is an
// unknown variant, while a value that is not a string is a type fault.
Read<std::size_t> read_method(const toml::node& node) {
    if (const auto* name = node.as_string()) {
        for (std::size_t i = 0; i < method_names.size(); ++i) {
            if (method_names[i] == name->get()) return i;
        }
        return toml_record::unknown_variant(node.source(), name->get(), method_names);
    }
    return toml_record::invalid_type(node, "variant identifier");
}

// Field `field` of the chosen method.
Done read_access_field(Access& access, std::size_t field, const toml::node& value) {
    // The alternative already held in access selects the reader, so access must come from
    // access_for before any field is read. The field number matters only to Wmi, the one method
    // with two keys: 0 is class_name, 1 is property.
    return std::visit(
        [&](auto& method) -> Done {
            using M = std::decay_t<decltype(method)>;
            if constexpr (std::is_same_v<M, Access::Msr>) {
                auto address = toml_record::read_u32(value);
                if (!address) return fail(std::move(address).error());
                method.address = *address;
            } else if constexpr (std::is_same_v<M, Access::Ec>) {
                auto offset = toml_record::read_u8(value);
                if (!offset) return fail(std::move(offset).error());
                method.offset = *offset;
            } else if constexpr (std::is_same_v<M, Access::Wmi>) {
                auto text = toml_record::read_string(value);
                if (!text) return fail(std::move(text).error());
                (field == 0 ? method.class_name : method.property) = std::move(*text);
            } else if constexpr (std::is_same_v<M, Access::Acpi>) {
                auto text = toml_record::read_string(value);
                if (!text) return fail(std::move(text).error());
                method.path = std::move(*text);
            }
            // PlatformProfile ends up here with nothing read; its key count of 0 means read_access
            // asks for none of its fields.
            return Unit{};
        },
        access.method);
}

// Takes an access in two forms: a table with a `method` key and the method's own keys, or an array
// with the method first and the values in declared order. {method = "wmi", class = "A", property =
// "B"} and ["wmi", "A", "B"] give the same result.
Read<Access> read_access(const toml::node& node) {
    if (const toml::table* table = node.as_table()) {
        const toml::node* method_node = table->get("method");
        if (method_node == nullptr) return toml_record::fault(table->source(), "missing field `method`");
        // The method decides which keys are allowed, so its own fault comes first.
        auto method = read_method(*method_node);
        if (!method) return fail(std::move(method).error());
        const MethodShape& shape = method_shapes[*method];
        Access access = access_for(*method);
        if (shape.key_count == 0) return access;  // platform_profile ignores whatever else is there
        // Cut to the real keys, so the empty padding can neither match an empty key in the table
        // nor be listed among the expected names.
        const std::span<const std::string_view> keys(shape.keys.data(), shape.key_count);
        std::array<bool, 2> seen{};
        for (auto&& [key, value] : *table) {
            // Already read above, and not in keys, so without this skip it would be refused as an
            // unknown field.
            if (key.str() == "method") continue;
            std::size_t field = 0;
            while (field < keys.size() && keys[field] != key.str()) ++field;
            if (field == keys.size()) return toml_record::unknown_field(key, keys);
            seen[field] = true;
            if (Done done = read_access_field(access, field, value); !done) return fail(std::move(done).error());
        }
        // Runs after every key present has been read, so an unknown key or a bad value is reported
        // before a missing one. When several are missing, the first in declared order is named.
        for (std::size_t field = 0; field < keys.size(); ++field) {
            if (!seen[field]) {
                return toml_record::fault(table->source(), "missing field `" + std::string(keys[field]) + "`");
            }
        }
        return access;
    }
    if (const toml::array* array = node.as_array()) {
        // Must come before get(0) is dereferenced and before the size loses one below, which would
        // wrap round on an empty array.
        if (array->empty()) return toml_record::fault(array->source(), "missing field `method`");
        auto method = read_method(*array->get(0));
        if (!method) return fail(std::move(method).error());
        const MethodShape& shape = method_shapes[*method];
        Access access = access_for(*method);
        // The values after the method name; ["ec", 5] gives 1.
        const std::size_t given = array->size() - 1;
        // Stops at the shorter of the two counts. A bad value among those read is reported before
        // a wrong length, and surplus values are never read.
        for (std::size_t field = 0; field < given && field < shape.key_count; ++field) {
            if (Done done = read_access_field(access, field, *array->get(field + 1)); !done) {
                return fail(std::move(done).error());
            }
        }
        // For ["wmi", "A"], given is 1 and key_count is 2, so the fault starts "invalid length 1,
        // expected struct variant Access::Wmi with".
        if (given < shape.key_count) {
            return toml_record::fault(array->source(),
                                      "invalid length " + std::to_string(given) + ", expected struct variant " +
                                          std::string(shape.variant) + " with " +
                                          toml_record::element_count(shape.key_count));
        }
        // Surplus values are refused even for platform_profile, where key_count is 0:
        // ["platform_profile", 1] fails here, although the table form ignores extra keys.
        if (given > shape.key_count) {
            return toml_record::fault(array->source(), "invalid length " + std::to_string(given) + ", expected " +
                                                           toml_record::element_count(shape.key_count) +
                                                           " in sequence");
        }
        return access;
    }
    // A date-time reads as a table of its own, which has no `method`.
    if (toml_record::is_date_or_time(node)) return toml_record::fault(node.source(), "missing field `method`");
    return toml_record::invalid_type(node, "internally tagged enum Access");
}

Read<Bounds> read_bounds(const toml::node& node) {
    // The callback's index is a position in this list, so 0 is min and 1 is max.
    static constexpr Field fields[] = {{"min", true}, {"max", true}};
    Bounds bounds;
    Done done = toml_record::read_record(node, "struct Bounds", fields, [&](std::size_t index, const toml::node& value) -> Done {
        auto number = toml_record::read_i64(value);
        if (!number) return fail(std::move(number).error());
        (index == 0 ? bounds.min : bounds.max) = *number;
        return Unit{};
    });
    if (!done) return fail(std::move(done).error());
    return bounds;
}

// Stores a read value into `target`, or passes the fault on.
template <class T, class U>
Done store(Read<U> read, T& target) {
    if (!read) return fail(std::move(read).error());
    target = std::move(*read);
    return Unit{};
}

Read<Capability> read_capability(const toml::node& node) {
    // The switch below goes by position in this list, so inserting or moving a key means
    // renumbering its cases. The default case stands for notes, at index 7.
    static constexpr Field fields[] = {{"id", true},         {"label", true},  {"access", true}, {"confidence", true},
                                       {"sources", true},    {"validated_on", false}, {"bounds", false},
                                       {"notes", false}};
    Capability capability;
    Done done = toml_record::read_record(
        node, "struct Capability", fields, [&](std::size_t index, const toml::node& value) -> Done {
            switch (index) {
                case 0: return store(toml_record::read_string(value), capability.id);
                case 1: return store(toml_record::read_string(value), capability.label);
                case 2: return store(read_access(value), capability.access);
                case 3: {
                    // Yields a position in confidence_names, which the cast below turns into the
                    // enumerator.
                    auto confidence = toml_record::read_unit_enum(value, confidence_names);
                    if (!confidence) return fail(std::move(confidence).error());
                    capability.confidence = static_cast<Confidence>(*confidence);
                    return Unit{};
                }
                case 4: return store(toml_record::read_string_list(value), capability.sources);
                case 5: return store(toml_record::read_string(value), capability.validated_on);
                case 6: return store(read_bounds(value), capability.bounds);
                default: return store(toml_record::read_string(value), capability.notes);
            }
        });
    if (!done) return fail(std::move(done).error());
    return capability;
}

// Both keys hold string lists, so one reader serves them and the index only picks the target.
Read<Matches> read_matches(const toml::node& node) {
    static constexpr Field fields[] = {{"mtm", false}, {"version_contains", false}};
    Matches matches;
    Done done = toml_record::read_record(node, "struct Matches", fields, [&](std::size_t index, const toml::node& value) {
        return store(toml_record::read_string_list(value), index == 0 ? matches.mtm : matches.version_contains);
    });
    if (!done) return fail(std::move(done).error());
    return matches;
}

// The root of the descent: matches goes to read_matches, and each capability to read_capability,
// which calls read_access and read_bounds in turn. A fault at any depth is passed up unchanged
// through store and ends the read, so no partly filled profile is returned.
Read<MachineProfile> read_profile_table(const toml::table& root) {
    static constexpr Field fields[] = {{"schema_version", true}, {"id", true},      {"display_name", true},
                                       {"scope", true},          {"matches", true}, {"capabilities", false}};
    MachineProfile profile;
    Done done = toml_record::read_record(
        root, "struct MachineProfile", fields, [&](std::size_t index, const toml::node& value) -> Done {
            switch (index) {
                case 0: return store(toml_record::read_u32(value), profile.schema_version);
                case 1: return store(toml_record::read_string(value), profile.id);
                case 2: return store(toml_record::read_string(value), profile.display_name);
                case 3: {
                    auto scope = toml_record::read_unit_enum(value, scope_names);
                    if (!scope) return fail(std::move(scope).error());
                    profile.scope = static_cast<ProfileScope>(*scope);
                    return Unit{};
                }
                case 4: return store(read_matches(value), profile.matches);
                default:
                    // The default case is index 5, capabilities; a key added to fields needs a
                    // case of its own before it.
                    return store(toml_record::read_list<Capability>(value, read_capability), profile.capabilities);
            }
        });
    if (!done) return fail(std::move(done).error());
    return profile;
}

}  // namespace

// read_document calls read_profile_table for the root table. The last argument is true only for
// FaultDetail::Withheld.
Result<MachineProfile, std::string> read_machine_profile(std::string_view text, FaultDetail detail) {
    return toml_record::read_document<MachineProfile>(text, read_profile_table, detail == FaultDetail::Withheld);
}

// Relies on the variant's alternatives standing in the order of method_names.
std::string_view access_method_name(const Access& access) noexcept { return method_names[access.method.index()]; }

// The reverse of the cast in read_capability; a value beyond the last name would index outside the
// array.
std::string_view confidence_name(Confidence confidence) noexcept {
    return confidence_names[static_cast<std::size_t>(confidence)];
}

// The same bound holds for scope_names, which has two entries.
std::string_view profile_scope_name(ProfileScope scope) noexcept { return scope_names[static_cast<std::size_t>(scope)]; }

}  // namespace mirabex::hal
