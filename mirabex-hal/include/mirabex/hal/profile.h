// Machine profiles: what a model or a family can do, how it is reached and how sure we are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mirabex/hal/result.h"

namespace mirabex::hal {

// How a capability is reached on the machine. The library never performs the access; the entry
// only describes it.
struct Access {
    struct Msr {
        std::uint32_t address;  // model-specific register number
        friend bool operator==(const Msr&, const Msr&) = default;
    };
    struct Ec {
        std::uint8_t offset;  // embedded-controller register offset
        friend bool operator==(const Ec&, const Ec&) = default;
    };
    struct Wmi {
        std::string class_name;  // written `class` in the file
        std::string property;
        friend bool operator==(const Wmi&, const Wmi&) = default;
    };
    struct Acpi {
        std::string path;
        friend bool operator==(const Acpi&, const Acpi&) = default;
    };
    struct PlatformProfile {
        friend bool operator==(const PlatformProfile&, const PlatformProfile&) = default;
    };

    std::variant<Msr, Ec, Wmi, Acpi, PlatformProfile> method;

    friend bool operator==(const Access&, const Access&) = default;
};

// "msr", "ec", "wmi", "acpi" or "platform_profile".
std::string_view access_method_name(const Access& access) noexcept;

enum class Confidence : std::uint8_t { validated, documented, assumed };
// "validated", "documented" or "assumed".
std::string_view confidence_name(Confidence confidence) noexcept;

struct Bounds {
    std::int64_t min = 0;
    std::int64_t max = 0;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

struct Capability {
    std::string id;
    std::string label;
    Access access;
    Confidence confidence = Confidence::assumed;
    std::vector<std::string> sources;
    std::optional<std::string> validated_on;  // kept as written, never parsed as a date
    std::optional<Bounds> bounds;
    std::optional<std::string> notes;

    friend bool operator==(const Capability&, const Capability&) = default;
};

enum class ProfileScope : std::uint8_t { model, family };
// "model" or "family".
std::string_view profile_scope_name(ProfileScope scope) noexcept;

struct Matches {
    std::vector<std::string> mtm;
    std::vector<std::string> version_contains;
    friend bool operator==(const Matches&, const Matches&) = default;
};

struct MachineProfile {
    std::uint32_t schema_version = 0;
    std::string id;
    std::string display_name;
    ProfileScope scope = ProfileScope::model;
    Matches matches;
    std::vector<Capability> capabilities;

    friend bool operator==(const MachineProfile&, const MachineProfile&) = default;
};

inline constexpr std::uint32_t supported_profile_schema_version = 1;

// The fault of one profile file. `text()` is the only form shown to users.
struct ProfileError {
    struct Toml {
        std::string message;  // the reader's report, position and line included
    };
    struct UnsupportedSchemaVersion {
        std::uint32_t version = 0;
    };
    struct Invalid {
        std::string id;  // the profile's id exactly as written
        std::string message;
    };

    std::variant<Toml, UnsupportedSchemaVersion, Invalid> value;

    std::string text() const;
};

// What a reading fault shows: its line and column, the reader's message and the line itself
// (Shown), or its line and column alone (Withheld), as a privileged run's faults do: whoever
// chose the file may not be allowed to read it, and both the line and the message (a value, a
// key, the character met) would show them some of it.
enum class FaultDetail : std::uint8_t { Shown, Withheld };

// Structural reading only: the right keys with values of the right kinds always give a profile,
// whatever the values say. The error is the reader's message.
Result<MachineProfile, std::string> read_machine_profile(std::string_view text, FaultDetail detail = FaultDetail::Shown);

// The rules a profile must satisfy once read; only the first one broken is reported.
Status<ProfileError> validate_machine_profile(const MachineProfile& profile);

// Reading then validation.
Result<MachineProfile, ProfileError> parse_machine_profile(std::string_view text, FaultDetail detail = FaultDetail::Shown);

}  // namespace mirabex::hal
