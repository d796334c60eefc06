// Writes the SMBIOS fuzzer's corpus into the folder named on the command line: tables as
// firmware gives them, bare (the structure walk) and behind the 8-byte header (the header check).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/smbios_builder.h"

namespace {

using mirabex::testing::SmbiosBuilder;
using mirabex::testing::bios_fields;
using mirabex::testing::system_fields;

void write(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_both(const std::string& folder, const std::string& name, const SmbiosBuilder& table) {
    write(folder, name + ".table", table.bytes());
    write(folder, name + ".rsmb", table.with_header(static_cast<std::uint32_t>(table.size())));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: smbios_corpus FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];

    SmbiosBuilder laptop;
    laptop.structure(0, bios_fields(), {"LENOVO", "N32ET86W (1.62 )", "03/14/2024"});
    laptop.structure(1, system_fields(), {"LENOVO", "20XW00A1US", "ThinkPad X1 Carbon Gen 9", "PF2ABCDE", "ThinkPad X1 Carbon Gen 9"});
    laptop.structure(2, {1, 2, 3, 4, 5}, {"LENOVO", "20XW00A1US", "SDK0J40697 WIN", "L1HF16M00AB", "Not Available"});
    laptop.structure(3, {1, 0x0A, 0, 2, 3}, {"LENOVO", "None", "PF2ABCDE", "No Asset Information"});
    laptop.structure(4, std::vector<std::uint8_t>(0x2C, 1), {"U3E1", "Intel(R) Corporation", "11th Gen Intel(R) Core(TM) i7-1185G7 @ 3.00GHz"});
    laptop.structure(11, {3}, {"Intel ME 15.0.35.2039", "Lenovo BIOS configuration tag", ""});
    laptop.end_of_table();
    write_both(folder, "laptop", laptop);

    // Placeholders everywhere: the identity falls back field by field.
    SmbiosBuilder placeholders;
    placeholders.structure(0, bios_fields(), {"American Megatrends Inc.", "1.0", "01/01/2020"});
    placeholders.structure(1, system_fields(), {"To be filled by O.E.M.", "System Product Name", "Default string", "None", "N/A"});
    placeholders.structure(2, {1, 2, 3, 4, 5}, {"ASUSTeK COMPUTER INC.", "PRIME B450M-A", "Rev X.0x", "", ""});
    placeholders.end_of_table();
    write_both(folder, "placeholders", placeholders);

    // SMBIOS 2.0: a type 1 without the family, string numbers pointing past the set, no type 2.
    SmbiosBuilder old;
    old.structure(0, bios_fields(1, 2, 9), {"Phoenix", "A05"});
    old.structure(1, {1, 2, 0, 3}, {"Dell Inc.", "XPS 15 9500", "ABC123"});
    old.end_of_table();
    write_both(folder, "old_layout", old);

    // A table cut short inside a structure, as a damaged firmware could give it.
    SmbiosBuilder cut;
    cut.structure(1, system_fields(), {"LENOVO", "21CK0000", "ThinkPad T14 Gen 3"});
    std::vector<std::uint8_t> bytes = cut.bytes();
    bytes.resize(bytes.size() - 7);
    write(folder, "cut.table", bytes);
    return 0;
}
