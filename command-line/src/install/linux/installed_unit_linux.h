// What the service's name already holds on Linux: the unit file found there and the program it
// starts, and the drop-ins kept in the unit's own folders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirabex::cli::linux_service {

// The program that a unit's ExecStart= starts: the first word of its assignments in [Service]
// after the last empty one, which resets them, with systemd's prefixes, quotes and escapes and
// the doubled % undone; nullopt where it starts none.
std::optional<std::string> started_program(std::string_view unit);

struct FoundUnit {
    enum class Kind : std::uint8_t {
        Same,         // a file with the very text given
        Masked,       // what systemd loads nothing from: /dev/null, through a link or not, or an empty file
        SameProgram,  // a file that starts the program of the text given, with another text
        Other,        // anything else: another program, none, a link, not a file, a file others own
    };
    Kind kind = Kind::Other;
    std::string said;  // what is there, for a refusal
};

// Looks at what holds the unit's name `path`, given the text this program would write there
// (`unit`): the name itself is never followed, and passes the ownership rule; a link's target is
// reached only by the safe walk and read only where whoever could have chosen the way could read
// it; only regular files of a unit's size are read.
FoundUnit found_unit(const std::string& path, const std::string& unit);

// A folder of the unit's own drop-ins: systemctl edit's, or set-property's.
struct DropInFolder {
    std::string path;
    bool set_property = false;
};

struct DropInFile {
    std::string path;
    bool set_property = false;
};

// The files systemd applies from `folders` (*.conf), in the folders' order and by name in each.
// A folder that is not there, or that the safe walk does not reach, has none.
std::vector<DropInFile> drop_in_files(const std::vector<DropInFolder>& folders);

}  // namespace mirabex::cli::linux_service
