/*
 * Checks the reading of processor registers against a scripted driver, and the decoding and
 * encoding of register words against fixed numbers, so neither the driver nor a given processor is
 * needed. A read opens the device, finds the module, checks its place when the caller is elevated,
 * reads and loads it, pins the thread to the core and sends the request. FakePawnIo notes these
 * steps and plays back the failure a test has set, so a test can tell how far a read got. Whatever
 * happens, the thread's affinity must be back and no handle left open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "mirabex/hal/msr.h"
#include "records/little_endian.h"
#include "records/pawnio.h"

namespace mirabex::hal::records {
namespace {

// Records every driver call; the thread's affinity is a plain field.
class FakePawnIo final : public PawnIoPort {
public:
    // One control request as the driver saw it. The input is copied because the span is only valid
    // during the call, and the affinity is kept because the caller has put the old one back by the
    // time a test looks.
    struct Request {
        std::uint32_t code;
        std::vector<std::uint8_t> input;
        std::uintptr_t affinity;
    };

    // From here to msr_value the fields are the script a test sets before the read. An empty error
    // means that the step succeeds.
    std::optional<std::uint32_t> open_error;
    std::optional<std::string> variable;
    // Ends with a separator because beside_executable simply appends the name. Emptied, it stands
    // for an executable whose folder cannot be found.
    std::optional<std::string> executable_dir = "C:\\Mirabex\\";
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::map<std::string, std::uint64_t> sizes;  // overrides, for huge files
    std::optional<std::string> read_error;
    std::optional<std::uint32_t> load_error, execute_error;
    bool refuse_affinity = false;
    bool elevated = false;
    std::map<std::string, std::string> place_faults;  // the place check's answer per path
    // Bits 23..16 hold 0x64, which is 100. Most tests here only need the read to succeed and do
    // not look at the number.
    std::uint64_t msr_value = 0x0000000000640000;

    // The mask starts with cores 0 to 7 allowed. Tests compare it after the read to see that it
    // was put back.
    std::uintptr_t affinity = 0xFF;
    std::vector<Request> requests;
    // Holds the opens, closes, requests, module reads, place checks and affinity changes. The
    // lookups of the variable, the path, the size and the privilege leave no trace here.
    std::vector<std::string> calls;
    // Goes up on a successful open and down on each close, so zero at the end means balanced, and
    // a negative number means a close too many.
    int open_handles = 0;

    Result<std::uintptr_t, std::uint32_t> open_device() override {
        calls.push_back("open");
        // A refused open is not counted, so a caller that closes after it would bring the count
        // below zero.
        if (open_error) return fail(*open_error);
        ++open_handles;
        // An arbitrary handle; close_device checks that the same one comes back.
        return std::uintptr_t{42};
    }
    void close_device(std::uintptr_t device) override {
        calls.push_back("close");
        EXPECT_EQ(device, 42u);
        --open_handles;
    }
    Result<Unit, std::uint32_t> device_io_control(std::uintptr_t, std::uint32_t code, std::span<const std::uint8_t> in,
                                                  std::span<std::uint8_t> out) override {
        calls.push_back("ioctl");
        requests.push_back({code, {in.begin(), in.end()}, affinity});
        // Two kinds of request arrive: loading the module, which has no output, and anything else,
        // treated as a function call with an eight-byte result.
        if (code == pawnio_load_module_ioctl) {
            EXPECT_TRUE(out.empty());
            if (load_error) return fail(*load_error);
            return Unit{};
        }
        EXPECT_EQ(out.size(), 8u);
        // The caller has to hand over a zeroed buffer, so stale bytes can never pass for a
        // register value if the driver writes less than expected.
        for (auto b : out) EXPECT_EQ(b, 0);
        if (execute_error) return fail(*execute_error);
        store_le(out, 0, msr_value);
        return Unit{};
    }
    std::optional<std::string> module_variable() override { return variable; }
    std::optional<std::string> beside_executable(std::string_view name) override {
        if (!executable_dir) return std::nullopt;
        return *executable_dir + std::string(name);
    }
    std::optional<std::uint64_t> regular_file_size(const std::string& path) override {
        // An entry in sizes wins over the real length, which lets a test claim a file of 4 GiB
        // while only a few bytes exist.
        if (auto s = sizes.find(path); s != sizes.end()) return s->second;
        auto f = files.find(path);
        // An unknown path gives nullopt, which the read reports as a module that cannot be found.
        if (f == files.end()) return std::nullopt;
        return f->second.size();
    }
    Result<std::vector<std::uint8_t>, std::string> read_file(const std::string& path) override {
        calls.push_back("read " + path);
        if (read_error) return fail(*read_error);
        // at() throws for a path that was never registered, so reading a file without having found
        // it first fails the test loudly.
        return files.at(path);
    }
    bool privileged() override { return elevated; }
    std::optional<std::string> place_fault(const std::string& path) override {
        calls.push_back("place " + path);
        if (auto u = place_faults.find(path); u != place_faults.end()) return u->second;
        return std::nullopt;
    }
    // Same contract as SetThreadAffinityMask on Windows: the previous mask on success, 0 on
    // refusal. A real mask has at least one bit set, so 0 is free to mean failure.
    std::uintptr_t set_thread_affinity(std::uintptr_t mask) override {
        calls.push_back("affinity");
        if (refuse_affinity) return 0;
        const auto previous = affinity;
        affinity = mask;
        return previous;
    }
};

const std::vector<std::uint8_t> module_bytes = {0x50, 0x41, 0x57, 0x4E, 0x00, 0xFF};

TEST(PawnIoRead, SendsTheModuleThenTheReadRequestOnThePinnedCore) {
    FakePawnIo port;
    port.files["C:\\Mirabex\\IntelMSR.bin"] = module_bytes;
    // Eight different bytes, so that any swap or loss while the little-endian result is read back
    // gives another number.
    port.msr_value = 0x1122334455667788;
    auto value = pawnio_read_msr(port, 3, 0x1A2);
    ASSERT_TRUE(value.ok()) << value.error().text();
    EXPECT_EQ(*value, 0x1122334455667788u);

    ASSERT_EQ(port.requests.size(), 2u);
    // The codes are written out here instead of taken from the header's constants, so a change to
    // a constant fails the test.
    EXPECT_EQ(port.requests[0].code, 0xA1B22084u);
    EXPECT_EQ(port.requests[0].input, module_bytes);
    EXPECT_EQ(port.requests[1].code, 0xA1B22104u);
    // Core 3 is bit 3 of the mask, 1 << 3 = 8, and the mask was in force at the moment of the
    // request, not merely set at some point.
    EXPECT_EQ(port.requests[1].affinity, std::uintptr_t{1} << 3);
    // The input is 40 bytes: 32 for the function name padded with zeros, then the register number
    // as eight little-endian bytes. The name fills bytes 0 to 13, and 0x1A2 puts 0xA2 at byte 32
    // and 0x01 at byte 33.
    std::vector<std::uint8_t> expected(40, 0);
    const std::string_view name = "ioctl_read_msr";
    std::copy(name.begin(), name.end(), expected.begin());
    expected[32] = 0xA2;
    expected[33] = 0x01;
    EXPECT_EQ(port.requests[1].input, expected);

    EXPECT_EQ(port.affinity, 0xFFu);
    EXPECT_EQ(port.open_handles, 0);
}

TEST(PawnIoRead, AffinityIsRestoredAfterARefusedRequest) {
    FakePawnIo port;
    port.files["C:\\Mirabex\\IntelMSR.bin"] = module_bytes;
    // Differs from the default mask, so code that restored a fixed value instead of the previous
    // one would be caught.
    port.affinity = 0x0F;
    port.execute_error = 31;
    auto value = pawnio_read_msr(port, 0, 0x19C);
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(value.error().to_hal_error(), HalError::unavailable("fonction ioctl_read_msr refusée par PawnIO (erreur 31)"));
    EXPECT_EQ(port.requests.back().affinity, 1u);
    EXPECT_EQ(port.affinity, 0x0Fu);
    EXPECT_EQ(port.open_handles, 0);
}

// Each case starts from a read that would succeed and breaks it at one step, in the order the
// steps run. The first case also removes the module, which shows that the device is opened before
// the module is looked for.
TEST(PawnIoRead, FailuresInOrder) {
    // With no path to show, the message names the bare file; when the variable points to a missing
    // file, it names that path instead.
    const std::string missing_beside =
        "module MSR introuvable (IntelMSR.bin) : placez IntelMSR.bin à côté de l'exécutable ou définissez "
        "MIRABEX_PAWNIO_MODULE";
    struct Case {
        const char* what;
        void (*setup)(FakePawnIo&);
        HalError expected;
        // Whether any request reached the driver. A refused module counts as sent, and a refused
        // affinity comes after a successful load.
        bool module_sent;
    };
    // The 4 GiB case claims 0x100000000 bytes, one more than a 32-bit length can express. It is
    // turned away on that size alone, with nothing sent to the driver.
    const Case cases[] = {
        {"driver absent even without a module",
         [](FakePawnIo& p) {
             p.open_error = 2;
             p.files.clear();
         },
         HalError::unavailable("PawnIO absent ou arrêté (erreur 2) : installez PawnIO puis démarrez son service"), false},
        {"access denied", [](FakePawnIo& p) { p.open_error = 5; },
         HalError::denied("PawnIO exige des droits administrateur (erreur 5)"), false},
        {"no module beside the executable", [](FakePawnIo& p) { p.files.clear(); }, HalError::unavailable(missing_beside),
         false},
        {"executable folder unknown", [](FakePawnIo& p) { p.executable_dir.reset(); },
         HalError::unavailable(missing_beside), false},
        {"variable names a missing file, no fallback", [](FakePawnIo& p) { p.variable = "D:\\msr\\absent.bin"; },
         HalError::unavailable("module MSR introuvable (D:\\msr\\absent.bin) : placez IntelMSR.bin à côté de "
                               "l'exécutable ou définissez MIRABEX_PAWNIO_MODULE"),
         false},
        {"unreadable module", [](FakePawnIo& p) { p.read_error = "Accès refusé. (os error 5)"; },
         HalError::unavailable("module MSR illisible (C:\\Mirabex\\IntelMSR.bin) : Accès refusé. (os error 5)"), false},
        {"module beyond 4 GiB",
         [](FakePawnIo& p) { p.sizes["C:\\Mirabex\\IntelMSR.bin"] = 0x100000000ull; },
         HalError::unavailable("chargement du module MSR refusé (erreur 2)"), false},
        {"module refused", [](FakePawnIo& p) { p.load_error = 87; },
         HalError::unavailable("chargement du module MSR refusé (erreur 87)"), true},
        {"affinity refused", [](FakePawnIo& p) { p.refuse_affinity = true; },
         HalError::unavailable("impossible de cibler le cœur 0 : affinité de thread refusée"), true},
    };
    for (const Case& c : cases) {
        FakePawnIo port;
        // The module is put in place before setup runs, so that a case can take it away again.
        port.files["C:\\Mirabex\\IntelMSR.bin"] = module_bytes;
        c.setup(port);
        auto value = pawnio_read_msr(port, 0, 0x1A2);
        ASSERT_FALSE(value.ok()) << c.what;
        EXPECT_EQ(value.error().to_hal_error(), c.expected) << c.what;
        EXPECT_EQ(!port.requests.empty(), c.module_sent) << c.what;
        EXPECT_EQ(port.open_handles, 0) << c.what;
        EXPECT_EQ(port.affinity, 0xFFu) << c.what;
    }
}

TEST(PawnIoRead, ModuleVariableAndCoreLimit) {
    FakePawnIo port;
    port.files["D:\\mod.bin"] = {1, 2, 3};
    port.files["C:\\Mirabex\\IntelMSR.bin"] = module_bytes;
    // Both files exist, and the one the variable names must win over the one beside the
    // executable.
    port.variable = "D:\\mod.bin";
    ASSERT_TRUE(pawnio_read_msr(port, 63, 0x19C).ok());
    EXPECT_EQ(port.requests[0].input, (std::vector<std::uint8_t>{1, 2, 3}));
    // Core 63 is the top bit of a 64-bit mask, the last core that one mask can name.
    EXPECT_EQ(port.requests[1].affinity, std::uintptr_t{1} << 63);

    FakePawnIo empty_variable;
    empty_variable.files["C:\\Mirabex\\IntelMSR.bin"] = module_bytes;
    empty_variable.variable = "";
    ASSERT_TRUE(pawnio_read_msr(empty_variable, 0, 0x19C).ok());
    EXPECT_EQ(empty_variable.requests[0].input, module_bytes);

    FakePawnIo high;
    high.files["C:\\Mirabex\\IntelMSR.bin"] = module_bytes;
    // Core 64 has no bit in the mask, and shifting a 64-bit value by 64 is undefined in C++, so
    // the number must be refused before the mask is built.
    auto refused = pawnio_read_msr(high, 64, 0x19C);
    EXPECT_EQ(refused.error().text(), "impossible de cibler le cœur 64 : affinité de thread refusée");
    ASSERT_EQ(high.requests.size(), 1u);  // the module was loaded first
    // The message is the same as for a refusal by the system, so this count is what shows that the
    // system was never asked.
    EXPECT_EQ(std::count(high.calls.begin(), high.calls.end(), "affinity"), 0);
}

// Elevated, the driver runs the module with the caller's rights: it must lie where only the
// system and the administrators can change it, wherever it was found, and it is checked before
// it is read. (Under wine every file is its one user's, so the place check itself is shown on
// recorded descriptors with the program places.)
TEST(PawnIoRead, AnElevatedCallerLoadsOnlyAProtectedModule) {
    const std::string beside = "C:\\Mirabex\\IntelMSR.bin";
    const std::string named = "D:\\outils\\msr.bin";
    const std::string reason = "D:\\outils est modifiable par BUILTIN\\Users (S-1-5-32-545)";
    // The reason string is the same for each fault, as only the path decides which module is
    // refused. In the last case the fault lies on the file that is not used, and the read must
    // still succeed.
    const struct {
        const char* what;
        bool elevated;
        std::optional<std::string> variable;
        std::map<std::string, std::string> place_faults;
        std::optional<std::string> refused;  // the module the read is refused for
    } cases[] = {
        {"not elevated: not checked", false, std::nullopt, {{beside, reason}}, std::nullopt},
        {"elevated, protected beside the executable", true, std::nullopt, {}, std::nullopt},
        {"elevated, unprotected beside the executable", true, std::nullopt, {{beside, reason}}, beside},
        {"elevated, the variable's unprotected module", true, named, {{named, reason}}, named},
        {"elevated, the variable's module protected", true, named, {{beside, reason}}, std::nullopt},
    };
    for (const auto& c : cases) {
        FakePawnIo port;
        port.files[beside] = module_bytes;
        port.files[named] = module_bytes;
        port.elevated = c.elevated;
        port.variable = c.variable;
        port.place_faults = c.place_faults;
        const auto value = pawnio_read_msr(port, 0, 0x1A2);
        const std::string used = c.variable.value_or(beside);
        // Exactly one check of the chosen module when elevated, and none otherwise.
        EXPECT_EQ(std::count(port.calls.begin(), port.calls.end(), "place " + used), c.elevated ? 1 : 0) << c.what;
        if (!c.refused) {
            EXPECT_TRUE(value.ok()) << c.what << ": " << value.error().text();
            continue;
        }
        ASSERT_FALSE(value.ok()) << c.what;
        EXPECT_EQ(value.error().to_hal_error(),
                  HalError::denied("module MSR non protégé (" + *c.refused + ") : " + reason +
                                   " ; placez-le dans un dossier que seuls le système et les administrateurs peuvent "
                                   "modifier"))
            << c.what;
        // Refused before the file is read and before anything is sent. The device was already open
        // by then, so the handle count below still matters.
        EXPECT_TRUE(port.requests.empty()) << c.what;
        EXPECT_EQ(std::count(port.calls.begin(), port.calls.end(), "read " + used), 0) << c.what;
        EXPECT_EQ(port.open_handles, 0) << c.what;
    }
}

TEST(MsrWrite, RefusedWithoutAnyDriverCall) {
    FakePawnIo port;
    // The word is the valid encoding of -100 mV on plane 0, so the refusal is about writing as
    // such and not about the value.
    const auto refused = write_msr(port, 0, 0x150, 0x80000011F3400000);
    EXPECT_EQ(refused.error(), HalError::denied("écriture MSR 0x150 (cœur 0) refusée : PawnIO n'expose que la lecture, "
                                                "aucune écriture n'a été validée sur matériel"));
    EXPECT_TRUE(port.calls.empty());
    // The form without a port gives the same refusal. It also shows the register printed in
    // lower-case hexadecimal: 0x1A2 becomes 0x1a2.
    EXPECT_EQ(mirabex::hal::write_msr(7, 0x1A2, 1).error().message,
              "écriture MSR 0x1a2 (cœur 7) refusée : PawnIO n'expose que la lecture, aucune écriture n'a été validée "
              "sur matériel");
}

// The temperature is the target less the distance in the status word: 0x00640000 gives 0x64 = 100,
// 0x882A0000 has bit 31 set and gives 0x2A = 42, and 100 - 42 = 58.
TEST(PackageTemperature, DecodesTheTwoRegisters) {
    struct Case {
        std::uint64_t target, status;
        HalResult<double> expected;
    };
    // A target of 60 to 120 is accepted, both ends included, and a distance equal to the target
    // gives 0. The row with a zero target and bit 31 clear reports the status, so validity is
    // checked before the target's range.
    const Case cases[] = {
        {0x00640000, 0x882A0000, 58.0},
        {0xFFFFFFFF00640000, 0xFFFFFFFF882A0000, 58.0},  // bits above 31 do not matter
        {0xFF64FFFF, 0x882AFFFF, 58.0},
        // Every bit set around the readout's seven bits 22..16 (74 here) and the target's eight
        // bits 23..16: a field taken one bit too wide or too narrow reads another number.
        {0xFF64FFFF, 0xFFCAFFFF, 26.0},
        {0xFFA4FFFF, 0x80000000, invalid("TjMax hors plage plausible : 164 °C")},
        {0x00640000, 0x082A0000, unavailable("statut thermique MSR 0x19C invalide (bit 31 à zéro)")},
        {0x00000000, 0x08000000, unavailable("statut thermique MSR 0x19C invalide (bit 31 à zéro)")},
        {0x003B0000, 0x80000000, invalid("TjMax hors plage plausible : 59 °C")},
        {0x00790000, 0x80000000, invalid("TjMax hors plage plausible : 121 °C")},
        {0x003C0000, 0x80000000, 60.0},
        {0x00780000, 0x80000000, 120.0},
        {0x00640000, 0x80640000, 0.0},
        {0x00640000, 0x80650000, invalid("distance à TjMax incohérente : 101 °C pour un maximum de 100 °C")},
    };
    for (const Case& c : cases) {
        auto got = decode_package_temperature(c.target, c.status);
        // Must stop here on a mismatch: the lines below read the value or the error of both
        // results, and only one of the two exists.
        ASSERT_EQ(got.ok(), c.expected.ok()) << std::hex << c.target << " " << c.status;
        if (got.ok()) EXPECT_DOUBLE_EQ(*got, *c.expected);
        else EXPECT_EQ(got.error(), c.expected.error());
    }
}

TEST(PackageTemperature, OnlyIntelReachesTheDriver) {
    int reads = 0;
    auto reader = [&](std::uint32_t core, std::uint32_t reg) -> HalResult<std::uint64_t> {
        ++reads;
        EXPECT_EQ(core, 0u);
        return reg == 0x1A2 ? 0x00640000ull : 0x882A0000ull;
    };
    EXPECT_EQ(read_package_temperature("AuthenticAMD", reader).error(),
              HalError::unavailable("processeur non Intel (AuthenticAMD) : les MSR 0x1A2 et 0x19C sont propres à Intel"));
    // The view covers 12 of the 13 bytes, leaving the last space out. The two leading spaces are
    // trimmed, and the byte 0xFF, which is not valid UTF-8, becomes the replacement character.
    EXPECT_EQ(read_package_temperature(std::string_view("  Odd\xFF" "Vendor ", 12), reader).error().message,
              "processeur non Intel (Odd\xEF\xBF\xBDVendor) : les MSR 0x1A2 et 0x19C sont propres à Intel");
    EXPECT_EQ(reads, 0);
    EXPECT_DOUBLE_EQ(*read_package_temperature("GenuineIntel", reader), 58.0);
    // One read for the target and one for the status; the count was still zero after both foreign
    // vendors.
    EXPECT_EQ(reads, 2);

    // When the target cannot be read, the status is not read.
    int status_reads = 0;
    auto failing = [&](std::uint32_t, std::uint32_t reg) -> HalResult<std::uint64_t> {
        if (reg == 0x19C) ++status_reads;
        return unavailable("PawnIO absent ou arrêté (erreur 2) : installez PawnIO puis démarrez son service");
    };
    EXPECT_EQ(read_package_temperature("GenuineIntel", failing).error().message,
              "PawnIO absent ou arrêté (erreur 2) : installez PawnIO puis démarrez son service");
    EXPECT_EQ(status_reads, 0);
}

// The offset is multiplied by 1.024, rounded, and stored as an 11-bit two's complement number from
// bit 21; the plane goes in from bit 40. For -100: -102.4 rounds to -102, which is 0x79A in 11
// bits, and shifted by 21 gives 0xF3400000. For -21, -21.504 rounds to -22; cutting the fraction
// off would give another word.
TEST(VoltageOffset, EncodingVectors) {
    struct Case {
        std::uint8_t plane;
        std::int32_t mv;
        std::uint64_t word;
    };
    for (const Case c : {Case{0, 0, 0x8000001100000000}, Case{0, -50, 0x80000011F9A00000},
                         Case{0, -100, 0x80000011F3400000}, Case{2, -100, 0x80000211F3400000},
                         Case{0, -21, 0x80000011FD400000}, Case{4, -1, 0x80000411FFE00000}}) {
        auto word = encode_voltage_offset(c.plane, c.mv);
        ASSERT_TRUE(word.ok()) << c.mv;
        EXPECT_EQ(*word, c.word) << int(c.plane) << " " << c.mv;
    }
}

TEST(VoltageOffset, BoundsAreCheckedOffsetFirst) {
    EXPECT_EQ(encode_voltage_offset(0, 5).error(), HalError::invalid("décalage 5 mV hors des bornes [-100, 0]"));
    EXPECT_EQ(encode_voltage_offset(0, -101).error(), HalError::invalid("décalage -101 mV hors des bornes [-100, 0]"));
    // Both arguments are wrong here, and the offset is the one reported.
    EXPECT_EQ(encode_voltage_offset(7, 5).error().message, "décalage 5 mV hors des bornes [-100, 0]");
    EXPECT_EQ(encode_voltage_offset(5, -10).error(), HalError::invalid("plan de tension 5 inconnu"));
    // INT32_MIN has no positive counterpart in 32 bits, so a bounds check that negated the offset
    // first would overflow.
    EXPECT_EQ(encode_voltage_offset(0, INT32_MIN).error().kind, HalErrorKind::Invalid);
}

}  // namespace
}  // namespace mirabex::hal::records
