// What the Wayland pointer means to the toolkit: button codes, positions, and the routing of
// presses between a window's content and our title bar. Pure: no connection involved.
#pragma once

#include "platform/backend/display.h"
#include "platform/backend/title_bar.h"

#include <wayland-util.h>

#include <cstdint>
#include <vector>

// The toolkit's button for a Linux input code: left 1, middle 2, right 3, any other 0.
int toolkitButton(uint32_t code);
// The buffer pixel a fixed-point surface position lies in, at the buffer's scale in 120ths
// (rounded down, also left of the surface).
int surfacePixel(wl_fixed_t value, int scale = kScaleUnit);
// The raw key code the toolkit gets for an evdev key code: the X server's numbering.
constexpr uint32_t toolkitKey(uint32_t evdevCode) { return evdevCode + 8; }

// The modifier state a wl_keyboard.modifiers event gives, in X11's bits, as the seam reports
// it: the keymaps compositors send keep XKB's first eight modifiers (Shift, Lock, Control, Mod1
// to Mod5) in X11's order, and the group goes to bits 13 and 14.
constexpr uint32_t waylandModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
    return ((depressed | latched | locked) & 0xff) | ((group & 3) << 13);
}

// One thing the back end does for a pointer event.
struct PointerAction {
    enum Kind {
        Report,     // hand `event` to the toolkit
        StartMove,  // let the compositor move the window, with the serial of the last press
        CloseLook,  // draw the close gadget pressed (`pressed`) or raised again
    };
    Kind kind = Report;
    DisplayEvent event;
    bool pressed = false;

    bool operator==(const PointerAction&) const = default;
};

// Follows the pointer over our windows. A press belongs to where it began: one on the content is
// reported with all the releases that end it, in content coordinates; one on our bar moves the
// window or works the close gadget and never reaches the toolkit as a press.
class PointerRoute {
public:
    std::vector<PointerAction> enter(DisplayHandle window, const TitleBar& bar, int x, int y);
    std::vector<PointerAction> leave();
    std::vector<PointerAction> motion(const TitleBar& bar, int x, int y);
    std::vector<PointerAction> button(const TitleBar& bar, uint32_t code, bool pressed);
    // The window is gone: whatever the pointer did over it ends without news.
    void forget(DisplayHandle window);

    DisplayHandle window() const { return window_; }

private:
    PointerAction report(DisplayEvent::Kind kind, const TitleBar& bar, int button = 0) const;
    // The press ends: true where the close gadget was lit.
    bool release();

    DisplayHandle window_ = 0;
    int x_ = 0;
    int y_ = 0;
    BarPress press_;  // where the press that holds the buttons began
    int held_ = 0;    // buttons down since then
};
