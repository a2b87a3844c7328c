// Routes the page's pointer events to the toolkit or to our title bar.
#include "platform/backend/page_events.h"

namespace {

// Rounds down also for negative values (positions left of or above the canvas).
int floorDiv(long long value, long long divisor) {
    // C++ division truncates toward zero, so a negative remainder shows that the quotient came out
    // one too high: -1 / 256 gives 0 with remainder -1 and becomes -1, while -256 divides evenly
    // and stays -1.
    const long long quotient = value / divisor;
    return static_cast<int>(value % divisor < 0 ? quotient - 1 : quotient);
}

}  // namespace

int pagePixel(int fixed, int scale) { return floorDiv(static_cast<long long>(fixed) * scale, kPageFixedOne); }

int pageCssPixel(int fixed) { return floorDiv(fixed, kPageFixedOne); }

int pageButton(int domButton) {
    switch (domButton) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    default: return 0;
    }
}

// Fills in a position for the three mouse kinds alone; a CloseRequest or PointerLost carries just
// its kind and window.
PageAction PageRoute::report(DisplayEvent::Kind kind, const PagePointer& input, const TitleBar& bar) const {
    PageAction action;
    action.event.kind = kind;
    action.event.window = input.window;
    if (kind == DisplayEvent::MouseDown || kind == DisplayEvent::MouseUp || kind == DisplayEvent::MouseMove) {
        action.event.x = pagePixel(input.x, bar.scale);
        // The bar's height comes off after scaling, since both are buffer pixels. A captured
        // pointer above the content gets a negative y: row 5 with a bar 20 high is -15.
        action.event.y = bar.contentY(pagePixel(input.y, bar.scale));
        if (kind != DisplayEvent::MouseMove) action.event.button = pageButton(input.button);
    }
    return action;
}

std::vector<PageAction> PageRoute::press(const PagePointer& input, const TitleBar& bar) {
    // This pair identifies the press: handle() compares later events with it until the press ends.
    window_ = input.window;
    pointer_ = input.pointer;
    const int which = pageButton(input.button);
    switch (press_.begin(bar, pagePixel(input.x, bar.scale), pagePixel(input.y, bar.scale), which)) {
    case BarPress::Owner::Content: return {report(DisplayEvent::MouseDown, input, bar)};
    case BarPress::Owner::Close: return {{PageAction::CloseLook, {}, true}};
    case BarPress::Owner::Bar:
        // Other buttons on the bar hold the pointer and do nothing.
        dragging_ = which == 1;
        if (!dragging_) return {};
        return {{PageAction::StartDrag, {}, false, pageCssPixel(input.pageX), pageCssPixel(input.pageY)}};
    case BarPress::Owner::None: break;
    }
    return {};
}

std::vector<PageAction> PageRoute::release(const PagePointer& input, const TitleBar& bar) {
    std::vector<PageAction> actions;
    // The owner has to be read before end() below gives the press up.
    if (press_.owner() == BarPress::Owner::Content)
        actions.push_back(report(DisplayEvent::MouseUp, input, bar));
    // True just where the gadget is still lit, so a press that slid off it closes nothing. The
    // raised look goes into the list ahead of the request.
    if (press_.releaseClose()) {
        actions.push_back({PageAction::CloseLook, {}, false});
        actions.push_back(report(DisplayEvent::CloseRequest, input, bar));
    }
    press_.end();
    dragging_ = false;
    return actions;
}

// The browser took the pointer (a gesture, a lost capture): the press ends without a click.
std::vector<PageAction> PageRoute::cancel(const PagePointer& input, const TitleBar& bar) {
    // Unlike release(), this never asks releaseClose(): a lit gadget is raised again, but no
    // CloseRequest follows.
    std::vector<PageAction> actions;
    if (press_.owner() == BarPress::Owner::Content)
        actions.push_back(report(DisplayEvent::PointerLost, input, bar));
    if (press_.end()) actions.push_back({PageAction::CloseLook, {}, false});
    dragging_ = false;
    return actions;
}

std::vector<PageAction> PageRoute::handle(const PagePointer& input, const TitleBar& bar) {
    if (!holding()) {
        if (input.kind == PagePointer::Down) return press(input, bar);
        return {};  // hovering: the toolkit needs moves only while a press holds
    }
    // A second finger on the same window differs in its pointer, so its release cannot end the
    // first one's press.
    if (input.window != window_ || input.pointer != pointer_) return {};
    switch (input.kind) {
    case PagePointer::Down: return {};  // another button of the same pointer: the first one decides
    case PagePointer::Up: return release(input, bar);
    case PagePointer::Cancel: return cancel(input, bar);
    case PagePointer::Move:
        if (press_.owner() == BarPress::Owner::Content) return {report(DisplayEvent::MouseMove, input, bar)};
        if (dragging_)
            return {{PageAction::DragTo, {}, false, pageCssPixel(input.pageX), pageCssPixel(input.pageY)}};
        // An answer comes only when the look changes, so moves within the gadget cause no redraws.
        if (const std::optional<bool> lit =
                press_.follow(bar, pagePixel(input.x, bar.scale), pagePixel(input.y, bar.scale)))
            return {{PageAction::CloseLook, {}, *lit}};
        return {};
    }
    return {};
}

void PageRoute::forget(DisplayHandle window) {
    // Another window's closing must leave a press held here untouched.
    if (window != window_) return;
    press_.end();
    dragging_ = false;
    // pointer_ may keep its old value: it is compared only while a press holds, and press() sets
    // it anew.
    window_ = 0;
}
