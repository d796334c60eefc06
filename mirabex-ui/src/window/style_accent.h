// The accent colour of the standard controls: the platform's accent hue and chroma at the
// lightness of the default accent of the current colour scheme.
#pragma once

#include <cstdint>

namespace mirabex::ui {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba8&) const = default;
};

enum class ColorScheme { Unknown, Light, Dark };

struct OkLch {
    double l = 0.0, c = 0.0, h = 0.0;  // h in degrees, 0 up to 360
};

OkLch srgb_to_oklch(Rgba8 colour) noexcept;
Rgba8 oklch_to_srgb(OkLch colour) noexcept;  // channels clamped, opaque

// Only a scheme reported as dark counts as dark.
inline bool is_dark_scheme(ColorScheme scheme) noexcept { return scheme == ColorScheme::Dark; }

// #60cdff on a dark scheme, #005fb8 otherwise, when the platform reports no accent (alpha 0).
Rgba8 style_accent(bool dark_scheme, Rgba8 platform_accent) noexcept;

}  // namespace mirabex::ui
