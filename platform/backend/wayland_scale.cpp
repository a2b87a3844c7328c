// Fractional scale arithmetic: surface units and buffer pixels at 120ths of a pixel per unit.
#include "platform/backend/wayland_scale.h"

#include "platform/draw/canvas.h"

#include <algorithm>
#include <cstdint>

namespace {

// numerator / denominator (denominator above 0) rounded half away from zero.
int roundedQuotient(int64_t numerator, int64_t denominator) {
    // Doubling before the division adds the half without fractions. 3 units at scale 180 are 540 /
    // 120 = 4.5 pixels: (1080 + 120) / 240 gives 5, and -3 units give -5.
    const int64_t magnitude =
        ((numerator < 0 ? -numerator : numerator) * 2 + denominator) / (2 * denominator);
    const int64_t value = numerator < 0 ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int64_t floorQuotient(int64_t numerator, int64_t denominator) {
    const int64_t quotient = numerator / denominator;
    // C++ division truncates towards zero, so a negative quotient with a remainder is one too
    // high: -480 / 180 is -2 and becomes -3.
    return numerator % denominator < 0 ? quotient - 1 : quotient;
}

}  // namespace

int bufferPixels(int units, int scale) { return roundedQuotient(int64_t{units} * scale, kScaleUnit); }

int surfaceUnits(int pixels, int scale) {
    // A scale of zero would divide by zero, so the length is handed back unchanged.
    if (scale <= 0) return pixels;
    return roundedQuotient(int64_t{pixels} * kScaleUnit, scale);
}

Rect unitsCovering(Rect pixels, int scale) {
    if (scale <= 0 || pixels.empty()) return {};
    const int64_t x0 = floorQuotient(int64_t{pixels.x} * kScaleUnit, scale);
    const int64_t y0 = floorQuotient(int64_t{pixels.y} * kScaleUnit, scale);
    // Negating before and after the floor makes a ceiling. At scale 180, pixels 1 to 4 are units
    // 0.67 to 2.67, so the left edge floors to 0, the right one rises to 3 and the width is 3.
    const int64_t x1 = -floorQuotient(-(int64_t{pixels.x} + pixels.w) * kScaleUnit, scale);
    const int64_t y1 = -floorQuotient(-(int64_t{pixels.y} + pixels.h) * kScaleUnit, scale);
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

int preferredScale(uint32_t scale) {
    // Clamping while still unsigned turns a huge value into the maximum; cast first, it could come
    // out negative.
    return static_cast<int>(std::clamp<uint32_t>(scale, kMinScaleUnits, kMaxScaleUnits));
}
