/*
 * Checks how the accent colour is chosen from the theme and the platform's colour: alpha 0 gives a
 * fixed default for the theme, otherwise the platform's hue is kept at that default's lightness.
 * The OkLch conversion is checked separately, which helps tell a conversion error from one in the
 * choice of colour.
 */
#include "window/style_accent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace mirabex::ui;

namespace {

TEST(StyleAccent, DefaultsWhenThePlatformReportsNoAccent) {
    EXPECT_EQ(style_accent(true, Rgba8{}), (Rgba8{0x60, 0xcd, 0xff, 255}));
    EXPECT_EQ(style_accent(false, Rgba8{}), (Rgba8{0x00, 0x5f, 0xb8, 255}));
    EXPECT_EQ(style_accent(true, Rgba8{200, 10, 10, 0}), (Rgba8{0x60, 0xcd, 0xff, 255}));  // alpha 0: none
    EXPECT_FALSE(is_dark_scheme(ColorScheme::Unknown));
    EXPECT_FALSE(is_dark_scheme(ColorScheme::Light));
    EXPECT_TRUE(is_dark_scheme(ColorScheme::Dark));
}

// Reference values of the Oklab definition, worked out apart from this code.
TEST(StyleAccent, OkLchOfTheDefaultsAndOfAGrey) {
    const struct {
        Rgba8 colour;
        double l, c, h;
    } cases[] = {
        {{0x00, 0x5f, 0xb8, 255}, 0.49147, 0.15959, 254.594},
        {{0x60, 0xcd, 0xff, 255}, 0.80403, 0.12199, 230.822},
        {{0xc4, 0x2b, 0x1c, 255}, 0.53615, 0.19119, 30.071},
        {{128, 128, 128, 255}, 0.59987, 0.0, 0.0},  // no chroma: hue 0
    };
    for (const auto& c : cases) {
        // The casts print channels as numbers; streamed as 8-bit values they would come out as
        // characters.
        SCOPED_TRACE(::testing::Message() << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b));
        const OkLch lch = srgb_to_oklch(c.colour);
        EXPECT_NEAR(lch.l, c.l, 1e-4);
        EXPECT_NEAR(lch.c, c.c, 1e-4);
        // Hue is an angle in degrees, so it gets a wider tolerance than lightness and chroma.
        EXPECT_NEAR(lch.h, c.h, 1e-2);
    }
    EXPECT_LT(srgb_to_oklch(Rgba8{128, 128, 128, 255}).c, 0.00001);
    // Exact, because the tolerance above would accept 0.005. Rounding can leave a grey with a
    // trace of chroma whose angle means nothing, so the hue has to be exactly 0.
    EXPECT_EQ(srgb_to_oklch(Rgba8{128, 128, 128, 255}).h, 0.0);
}

TEST(StyleAccent, KeepsThePlatformHueAtTheDefaultLightness) {
    const struct {
        bool dark;
        Rgba8 platform;
        Rgba8 accent;
    } cases[] = {
        {false, {128, 128, 128, 255}, {0x61, 0x61, 0x61, 255}},  // a grey at #005fb8's lightness
        {true, {128, 128, 128, 255}, {0xbf, 0xbf, 0xbf, 255}},   // at #60cdff's
        {true, {0xc4, 0x2b, 0x1c, 255}, {0xff, 0x88, 0x71, 255}},  // a red, lighter, its red channel clipped
        {false, {0xc4, 0x2b, 0x1c, 255}, {0xb4, 0x15, 0x07, 255}},
        {true, {0x60, 0xcd, 0xff, 255}, {0x60, 0xcd, 0xff, 255}},  // the default itself comes back
        {false, {0xc4, 0x2b, 0x1c, 1}, {0xb4, 0x15, 0x07, 255}},   // any alpha but 0 is an accent; opaque
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.dark ? "dark " : "light ") << int(c.platform.r) << ","
                                          << int(c.platform.g) << "," << int(c.platform.b));
        // No tolerance here: the trip through OkLch and back must round to the same bytes, as
        // #60cdff does in the dark theme.
        EXPECT_EQ(style_accent(c.dark, c.platform), c.accent);
    }
}

}  // namespace
