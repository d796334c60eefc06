/*
 * Computes an accent colour by moving the platform's accent to the lightness of a built-in one.
 * Colours go from sRGB bytes through linear light to OkLch, where lightness can be replaced
 * without touching chroma or hue, and then back again.
 */
#include "window/style_accent.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mirabex::ui {
namespace {

// Expects a channel from 0 to 1. Byte 10 (0.039) still takes the straight part, byte 11 (0.043)
// the power curve.
double to_linear(double c) noexcept {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double to_gamma(double c) noexcept {
    // A negative channel must not reach std::pow, which gives NaN for a negative base with a
    // fractional exponent.
    c = std::clamp(c, 0.0, 1.0);  // out-of-gamut channels are clipped before encoding
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

std::uint8_t to_byte(double c) noexcept {
    // Rounds to the nearest byte instead of cutting off: 0.5 becomes 127.5 and then 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
}

}  // namespace

OkLch srgb_to_oklch(Rgba8 colour) noexcept {
    const double r = to_linear(colour.r / 255.0);
    const double g = to_linear(colour.g / 255.0);
    const double b = to_linear(colour.b / 255.0);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    const double L = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
    const double A = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
    const double B = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
    OkLch out;
    out.l = L;
    out.c = std::hypot(A, B);
    // For greys A and B are only rounding residue, so their angle means nothing and the hue stays
    // 0.
    if (out.c >= 0.00001) {
        out.h = std::atan2(B, A) * 180.0 / std::numbers::pi;
        // atan2 gives -180 to 180 degrees; -90 becomes 270.
        if (out.h < 0.0) out.h += 360.0;
    }
    return out;
}

Rgba8 oklch_to_srgb(OkLch colour) noexcept {
    const double hue = colour.h * std::numbers::pi / 180.0;
    const double A = colour.c * std::cos(hue);
    const double B = colour.c * std::sin(hue);
    const double l = std::pow(colour.l + 0.3963377774 * A + 0.2158037573 * B, 3.0);
    const double m = std::pow(colour.l - 0.1055613458 * A - 0.0638541728 * B, 3.0);
    const double s = std::pow(colour.l - 0.0894841775 * A - 1.2914855480 * B, 3.0);
    const double r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s;
    const double g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s;
    const double b = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s;
    return Rgba8{to_byte(to_gamma(r)), to_byte(to_gamma(g)), to_byte(to_gamma(b)), 255};
}

Rgba8 style_accent(bool dark_scheme, Rgba8 platform_accent) noexcept {
    const Rgba8 fallback = dark_scheme ? Rgba8{0x60, 0xcd, 0xff, 255} : Rgba8{0x00, 0x5f, 0xb8, 255};
    if (platform_accent.a == 0) return fallback;
    const OkLch base = srgb_to_oklch(fallback);
    const OkLch platform = srgb_to_oklch(platform_accent);
    // Alpha was only a presence flag; the result is opaque. A grey accent stays grey.
    return oklch_to_srgb(OkLch{std::clamp(base.l, 0.0, 1.0), std::max(platform.c, 0.0), platform.h});
}

}  // namespace mirabex::ui
