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

TEST(StyleAccent, KeepsThePlatformHueAtTheDefaultLightness) {
    // A grey platform accent gives a grey at the default's lightness.
    const Rgba8 grey = style_accent(false, Rgba8{128, 128, 128, 255});
    EXPECT_LE(std::abs(grey.r - grey.g), 1);
    EXPECT_LE(std::abs(grey.g - grey.b), 1);
    EXPECT_NEAR(srgb_to_oklch(grey).l, srgb_to_oklch(Rgba8{0x00, 0x5f, 0xb8, 255}).l, 0.01);
    EXPECT_EQ(srgb_to_oklch(Rgba8{128, 128, 128, 255}).h, 0.0);

    // The default's own colour as platform accent comes back unchanged.
    const Rgba8 same = style_accent(true, Rgba8{0x60, 0xcd, 0xff, 255});
    EXPECT_LE(std::abs(same.r - 0x60), 1);
    EXPECT_LE(std::abs(same.g - 0xcd), 1);
    EXPECT_LE(std::abs(same.b - 0xff), 1);

    // A red accent on a dark scheme: red hue, lighter than the platform colour, opaque.
    const Rgba8 red = style_accent(true, Rgba8{0xc4, 0x2b, 0x1c, 255});
    const OkLch red_lch = srgb_to_oklch(red);
    EXPECT_NEAR(red_lch.h, srgb_to_oklch(Rgba8{0xc4, 0x2b, 0x1c, 255}).h, 8.0);
    EXPECT_GT(red.r, red.b);
    EXPECT_EQ(red.a, 255);
}

}  // namespace
