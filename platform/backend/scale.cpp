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
        const size_t end = std::min(resources.find('\n'), resources.size());
        std::string_view line = resources.substr(0, end);
        resources.remove_prefix(std::min(end + 1, resources.size()));
        if (line.substr(0, name.size()) != name) continue;
        line.remove_prefix(name.size());
        while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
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
    if (scale <= 0) return std::nullopt;
    return std::min(scale, kMaxScale) * kScaleUnit;
}

int scaleFromXftDpi(std::string_view resources) {
    const std::optional<std::string_view> value = resource(resources, "Xft.dpi");
    if (!value || value->empty()) return kScaleUnit;
    const std::string text(*value);
    char* end = nullptr;
    const double dpi = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(dpi) || dpi < 1) return kScaleUnit;
    const double scale = std::floor(dpi / 96.0 + 0.5);
    return static_cast<int>(std::clamp(scale, 1.0, static_cast<double>(kMaxScale))) * kScaleUnit;
}

int chooseX11Scale(const char* pellmarkScale, const char* gdkScale, std::string_view resources) {
    if (std::optional<int> scale = scaleFromVariable(pellmarkScale)) return *scale;
    if (std::optional<int> scale = scaleFromVariable(gdkScale)) return *scale;
    return scaleFromXftDpi(resources);
}

std::optional<int> scaleOverride() { return scaleFromVariable(std::getenv("PELLMARK_SCALE")); }

int fitScale(int wished, int width, int height, int screenWidth, int screenHeight) {
    wished = std::clamp(wished, kMinScaleUnits, kMaxScaleUnits);
    if (screenWidth <= 0 || screenHeight <= 0) return wished;
    for (int scale = wished; scale > kMinScaleUnits; scale = (scale - 1) / kScaleUnit * kScaleUnit)
        if (pixelEdge(width, scale) <= screenWidth && pixelEdge(height, scale) <= screenHeight) return scale;
    return kMinScaleUnits;
}

Rect monitorFor(std::span<const MonitorArea> monitors, std::optional<std::pair<int, int>> point, Rect whole) {
    if (point)
        for (const MonitorArea& m : monitors)
            if (m.area.contains(point->first, point->second)) return m.area;
    for (const MonitorArea& m : monitors)
        if (m.primary) return m.area;
    return monitors.empty() ? whole : monitors.front().area;
}

std::pair<int, int> centredIn(Rect area, int width, int height) {
    return {area.x + std::max(0, (area.w - width) / 2), area.y + std::max(0, (area.h - height) / 2)};
}
