/*
 * Covers the small shared pieces of the hardware layer: error texts, the result type, keyboard
 * backlight levels and source names, and system error messages. Error kinds and keyboard sources
 * are turned into text and read back, which must return the same value. The last test reads the
 * real machine through the provider and compares the answers with facts gathered separately.
 */
#include "mirabex/hal/error.h"

#include <gtest/gtest.h>

#include "mirabex/hal/keyboard.h"
#include "mirabex/hal/native.h"
#include "mirabex/hal/os_error.h"
#include "support/known_machine.h"

namespace mirabex::hal {
namespace {

TEST(HalErrorDisplay, PrefixesTheKind) {
    EXPECT_EQ(hal_error_display(HalError::unavailable("table RSMB absente")),
              "ressource non disponible : table RSMB absente");
    EXPECT_EQ(hal_error_display(HalError::denied("GetSystemTimes a échoué")), "accès refusé : GetSystemTimes a échoué");
    // The separator, with its trailing space, stays even when the message is empty; reading the
    // text back relies on it.
    EXPECT_EQ(hal_error_display(HalError::invalid("")), "données invalides : ");
}

TEST(HalErrorDisplay, ReadsBackTheKindItNames) {
    // The message "x : y" contains the separator itself, so only the leading kind may be removed
    // when reading back.
    for (const HalError& error : {HalError::unavailable("table RSMB absente"), HalError::denied("x : y"),
                                  HalError::invalid("")}) {
        EXPECT_EQ(hal_error_from_display(hal_error_display(error)), error) << error.message;
    }
    // Near misses: no kind at all, the space after the colon missing, a capital letter, a leading
    // space. The prefix must match exactly, otherwise there is no error to return.
    for (const char* text : {"", "niveau refusé", "ressource non disponible :", "Accès refusé : x", " données invalides : x"}) {
        EXPECT_FALSE(hal_error_from_display(text).has_value()) << text;
    }
}

TEST(Result, HoldsExactlyOneOfValueAndError) {
    HalResult<int> good = 3;
    HalResult<int> bad = invalid("x");
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 3);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind, HalErrorKind::Invalid);
    EXPECT_EQ(bad.value_or(7), 7);
    // The value may be built from something convertible to it, here a string literal.
    HalResult<std::string> text = "abc";
    EXPECT_EQ(*text, "abc");
}

// Levels above 2 are lowered to 2, up to the largest 8-bit value.
TEST(BacklightLevel, IsClampedToTwo) {
    EXPECT_EQ(clamp_backlight_level(0), 0);
    EXPECT_EQ(clamp_backlight_level(2), 2);
    EXPECT_EQ(clamp_backlight_level(7), 2);
    EXPECT_EQ(clamp_backlight_level(255), 2);
}

TEST(KeyboardSourceNames, RoundTripOnTheWire) {
    for (auto s : {KeyboardSource::Hid, KeyboardSource::LenovoWmi, KeyboardSource::ThinkpadPm,
                   KeyboardSource::Framework}) {
        EXPECT_EQ(keyboard_source_from_wire(keyboard_source_wire_name(s)), s);
    }
    EXPECT_EQ(keyboard_source_label(KeyboardSource::ThinkpadPm), "ThinkPad PM");
    // Wire names are case-sensitive, and this spelling is not one of them.
    EXPECT_FALSE(keyboard_source_from_wire("HID").has_value());
}

TEST(OsErrorText, EndsWithTheCode) {
    // The wording depends on the system and its language, so only the code in parentheses is
    // checked, along with the presence of some text besides it.
    const std::string text = os_error_text(2);
    EXPECT_NE(text.find(" (os error 2)"), std::string::npos) << text;
    EXPECT_GT(text.size(), std::string(" (os error 2)").size());
}

// The provider carries nothing but its table of operations, so a fresh instance reads what an
// earlier one did: each tells the facts of a machine the test knows.
TEST(Provider, InstancesAreInterchangeable) {
    // One pointer is the size of the virtual table pointer alone; giving the provider a data
    // member fails here.
    EXPECT_EQ(sizeof(NativeHardwareProvider), sizeof(void*));
    const testing::KnownMachine machine;
    const testing::KnownFacts& known = machine.facts();
    ASSERT_GT(known.total_memory_bytes, 0u);

    NativeHardwareProvider a;
    NativeHardwareProvider b;
    // The first instance is read again after the second, so state left behind by either one would
    // show as a difference.
    for (HardwareProvider* provider : {static_cast<HardwareProvider*>(&a), static_cast<HardwareProvider*>(&b),
                                       static_cast<HardwareProvider*>(&a)}) {
        const auto memory = provider->read_memory_status();
        const auto cores = provider->read_per_core_counters();
        const auto power = provider->read_power_status();
        // Fatal, because the results are dereferenced right after.
        ASSERT_TRUE(memory.ok() && cores.ok() && power.ok());
        EXPECT_EQ(memory->total_bytes, known.total_memory_bytes);
        EXPECT_EQ(cores->size(), known.logical_processors);
        EXPECT_EQ(power->battery_present, known.battery_present);
    }
}

}  // namespace
}  // namespace mirabex::hal
