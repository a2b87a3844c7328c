// Choosing a window's scale: the environment, X resources and the size of the screen.
#include "platform/backend/scale.h"

#include "platform/draw/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The value of one resource in RESOURCE_MANAGER's "name:\tvalue" lines, or nothing.
std::optional<std::string_view> resource(std::string_view resources, std::string_view name) {
    while (!resources.empty()) {
        // The last line may lack a newline; find() then gives npos, which min() turns into the
        // remaining length.
        const size_t end = std::min(resources.find('\n'), resources.size());
        std::string_view line = resources.substr(0, end);
        // Skips the newline too, but never more than is left, which remove_prefix() does not
        // allow.
        resources.remove_prefix(std::min(end + 1, resources.size()));
        if (line.substr(0, name.size()) != name) continue;
        line.remove_prefix(name.size());
        while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
        // Matching the start is not enough: a longer name such as "Xft.dpiX" passes the test above
        // and is dropped here, as no colon follows.
        if (line.empty() || line.front() != ':') continue;
        line.remove_prefix(1);
        while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
        while (!line.empty() && (isBlank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
        return line;
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> scaleFromVariable(const char* value) {
    if (!value || !*value) return std::nullopt;
    int scale = 0;
    for (const char* p = value; *p; ++p) {
        if (*p < '0' || *p > '9') return std::nullopt;
        scale = std::min(scale * 10 + (*p - '0'), kMaxScale + 1);  // saturates: no overflow
    }
    // Zero in any spelling, "0" or "000", ends here.
    if (scale <= 0) return std::nullopt;
    return std::min(scale, kMaxScale) * kScaleUnit;
}

std::optional<int> scaleFromDecimal(const char* value) {
    if (!value || !*value) return std::nullopt;
    // Whole and fraction digits, both saturating: no overflow, and more than nine places of
    // fraction change nothing at 120ths.
    int64_t whole = 0;
    // Traced for "1.25": whole is 1, fraction 25 and places 100, so the rounding adds (25 × 240 +
    // 100) / 200 = 30 to 120 and gives 150.
    const char* p = value;
    for (; *p >= '0' && *p <= '9'; ++p) whole = std::min<int64_t>(whole * 10 + (*p - '0'), kMaxScale + 1);
    if (p == value) return std::nullopt;
    int64_t fraction = 0, places = 1;
    if (*p == '.') {
        const char* digits = ++p;
        for (; *p >= '0' && *p <= '9'; ++p)
            if (places < 1000000000) {
                // Digits past the ninth are still stepped over, so that the check for the text's
                // end sees what follows them.
                fraction = fraction * 10 + (*p - '0');
                places *= 10;
            }
        if (p == digits) return std::nullopt;
    }
    // Anything left over refuses the whole value, as the comma in "1,5" does.
    if (*p != '\0') return std::nullopt;
    // To the nearest 120th, halves up.
    const int64_t units = whole * kScaleUnit + (fraction * kScaleUnit * 2 + places) / (places * 2);
    // Tests the whole part, not the rounded units: "0.999" would round up to 120 and pass.
    if (whole < 1) return std::nullopt;  // below one pixel per point, however little
    return static_cast<int>(std::min<int64_t>(units, kMaxScaleUnits));
}

int scaleFromXftDpi(std::string_view resources) {
    const std::optional<std::string_view> value = resource(resources, "Xft.dpi");
    if (!value || value->empty()) return kScaleUnit;
    // strtod needs a terminated string, and the view ends in the middle of a longer text.
    const std::string text(*value);
    char* end = nullptr;
    const double dpi = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan", hence the test for a finite number.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(dpi) || dpi < 1) return kScaleUnit;
    // dpi / 96 pixels per point, to the nearest 120th: 120 gives 1.25, 144 gives 1.5.
    const double units = std::floor(dpi * kScaleUnit / 96.0 + 0.5);
    // Clamped while still a double, because converting one too large for an int is undefined.
    return static_cast<int>(std::clamp(units, double{kMinScaleUnits}, double{kMaxScaleUnits}));
}

// A value that is no scale counts as unset: "0.5" in the first falls through to the second, and
// "1.5" there to Xft.dpi.
int chooseX11Scale(const char* pellmarkScale, const char* gdkScale, std::string_view resources) {
    if (std::optional<int> scale = scaleFromDecimal(pellmarkScale)) return *scale;
    if (std::optional<int> scale = scaleFromVariable(gdkScale)) return *scale;
    return scaleFromXftDpi(resources);
}

std::optional<int> scaleOverride() { return scaleFromDecimal(std::getenv("PELLMARK_SCALE")); }

int fitScale(int wished, int width, int height, int screenWidth, int screenHeight) {
    wished = std::clamp(wished, kMinScaleUnits, kMaxScaleUnits);
    if (screenWidth <= 0 || screenHeight <= 0) return wished;
    // pixelEdge(length, scale) <= room holds while length × scale <= 120 × room + 59.
    int64_t scale = wished;
    // A size of zero or less sets no bound and must not reach the division. For 1000 points on
    // 1920 pixels the bound is 230459 / 1000 = 230.
    if (width > 0)
        scale = std::min<int64_t>(scale, (int64_t{screenWidth} * kScaleUnit + kScaleUnit / 2 - 1) / width);
    if (height > 0)
        scale = std::min<int64_t>(scale, (int64_t{screenHeight} * kScaleUnit + kScaleUnit / 2 - 1) / height);
    // The least scale wins over the fit: 3000 points on 1920 pixels would need 76 and get one
    // pixel per point, so the window overhangs.
    return static_cast<int>(std::max<int64_t>(scale, kMinScaleUnits));
}

Rect monitorFor(std::span<const MonitorArea> monitors, std::optional<std::pair<int, int>> point, Rect whole) {
    // Where monitors overlap, the first in the list that holds the point is taken; a point outside
    // them all falls through to the primary one.
    if (point)
        for (const MonitorArea& m : monitors)
            if (m.area.contains(point->first, point->second)) return m.area;
    for (const MonitorArea& m : monitors)
        if (m.primary) return m.area;
    return monitors.empty() ? whole : monitors.front().area;
}

std::pair<int, int> centredIn(Rect area, int width, int height) {
    // The offset is held at 0 for a window larger than the area. In an area 1920 wide starting at
    // x 1920, a width of 800 lands at 2480 and one of 2000 at 1920.
    return {area.x + std::max(0, (area.w - width) / 2), area.y + std::max(0, (area.h - height) / 2)};
}
