// How many pixels a window draws per point: read from the user's settings, fitted to the screen.
// Every scale here is in 120ths of a pixel per point (kScaleUnit is one).
#pragma once

#include "platform/draw/canvas.h"

#include <optional>
#include <span>
#include <string_view>
#include <utility>

// A scale from an environment variable's value: a whole number above 0 (more than the largest
// scale counts as the largest), in 120ths. Null, empty, "abc", "1.5", "0" and "-2" give nothing.
std::optional<int> scaleFromVariable(const char* value);
// The scale that X resources (the root window's RESOURCE_MANAGER text) ask for through
// Xft.dpi: dpi / 96 pixels per point to the nearest 120th (halves up), from one pixel per point
// to the largest scale. Missing, not a number or below 96: one pixel per point.
int scaleFromXftDpi(std::string_view resources);
// A scale from an environment variable's decimal value ("1.25", "2"), to the nearest 120th:
// from 1 (smaller values give nothing) to the largest scale (larger ones count as it). Null,
// empty, "abc", "1,5", ".5", "1.", "0.5" and "-2" give nothing.
std::optional<int> scaleFromDecimal(const char* value);
// An X11 window's scale: PELLMARK_SCALE's value if it is a scale (decimals allowed), else
// GDK_SCALE's (a whole number), else what Xft.dpi asks for.
int chooseX11Scale(const char* pellmarkScale, const char* gdkScale, std::string_view resources);
// PELLMARK_SCALE from the environment, if it names a scale (decimals allowed).
std::optional<int> scaleOverride();
// The largest scale up to `wished`, in steps of a 120th, at which a window of width × height
// points fits on a screen of the given pixels; one pixel per point when none does. An unknown
// screen (0 wide or high) takes `wished`.
int fitScale(int wished, int width, int height, int screenWidth, int screenHeight);

// One monitor of a screen, in the screen's pixels.
struct MonitorArea {
    Rect area;
    bool primary = false;
};
// Where a new window goes: the monitor holding the point, else the primary one, else the first;
// `whole` (the screen) where there are none.
Rect monitorFor(std::span<const MonitorArea> monitors, std::optional<std::pair<int, int>> point, Rect whole);
// The top-left corner of a width × height window centred on the area; one larger than the area
// starts at its top-left corner.
std::pair<int, int> centredIn(Rect area, int width, int height);
