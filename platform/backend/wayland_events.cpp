// Routes Wayland pointer events to the toolkit or to our title bar.
#include "platform/backend/wayland_events.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstdint>

int toolkitButton(uint32_t code) {
    switch (code) {
    case BTN_LEFT: return 1;
    case BTN_MIDDLE: return 2;
    case BTN_RIGHT: return 3;
    default: return 0;
    }
}

int surfacePixel(wl_fixed_t value, int scale) {
    // wl_fixed_t counts 256ths of a unit.
    const int64_t scaled = int64_t{value} * scale, denominator = int64_t{256} * kScaleUnit;
    const int64_t pixel = scaled / denominator - (scaled % denominator < 0 ? 1 : 0);
    return static_cast<int>(std::clamp<int64_t>(pixel, INT32_MIN, INT32_MAX));
}

PointerAction PointerRoute::report(DisplayEvent::Kind kind, const TitleBar& bar, int button) const {
    PointerAction action;
    action.event.kind = kind;
    action.event.window = window_;
    if (kind == DisplayEvent::MouseDown || kind == DisplayEvent::MouseUp || kind == DisplayEvent::MouseMove) {
        action.event.x = x_;
        action.event.y = bar.contentY(y_);
        action.event.button = button;
    }
    return action;
}

bool PointerRoute::release() {
    held_ = 0;
    return press_.end();
}

std::vector<PointerAction> PointerRoute::enter(DisplayHandle window, const TitleBar& bar, int x, int y) {
    window_ = window;
    x_ = x;
    y_ = y;
    release();
    return {report(DisplayEvent::MouseMove, bar)};
}

// While a button is down the pointer stays ours; losing it then means the compositor took it.
std::vector<PointerAction> PointerRoute::leave() {
    std::vector<PointerAction> actions;
    if (press_.owner() == BarPress::Owner::Content && held_ > 0)
        actions.push_back(report(DisplayEvent::PointerLost, {}));
    if (release()) actions.push_back({PointerAction::CloseLook, {}, false});
    window_ = 0;
    return actions;
}

std::vector<PointerAction> PointerRoute::motion(const TitleBar& bar, int x, int y) {
    if (!window_) return {};
    x_ = x;
    y_ = y;
    std::vector<PointerAction> actions{report(DisplayEvent::MouseMove, bar)};
    if (const std::optional<bool> lit = press_.follow(bar, x, y))
        actions.push_back({PointerAction::CloseLook, {}, *lit});
    return actions;
}

std::vector<PointerAction> PointerRoute::button(const TitleBar& bar, uint32_t code, bool pressed) {
    if (!window_) return {};
    const int which = toolkitButton(code);
    if (pressed) {
        if (held_++ == 0) {
            const BarPress::Owner owner = press_.begin(bar, x_, y_, which);
            if (owner == BarPress::Owner::Bar && which == 1) {
                // The compositor holds the pointer until the move ends; the release is its own.
                release();
                return {{PointerAction::StartMove, {}, false}};
            }
            if (owner == BarPress::Owner::Close) return {{PointerAction::CloseLook, {}, true}};
        }
        if (press_.owner() == BarPress::Owner::Content) return {report(DisplayEvent::MouseDown, bar, which)};
        return {};
    }
    if (held_ == 0) return {};  // a release whose press we never saw or gave away
    std::vector<PointerAction> actions;
    if (press_.owner() == BarPress::Owner::Content)
        actions.push_back(report(DisplayEvent::MouseUp, bar, which));
    // Other buttons may still be down after the close gadget's; they do nothing more here.
    if (which == 1 && press_.releaseClose()) {
        actions.push_back({PointerAction::CloseLook, {}, false});
        actions.push_back(report(DisplayEvent::CloseRequest, bar));
    }
    if (--held_ == 0) release();
    return actions;
}

void PointerRoute::forget(DisplayHandle window) {
    if (window != window_) return;
    release();
    window_ = 0;
}
