// The page's display: windows are elements of the page, presents are putImageData on their
// canvases, input comes from the page's pointer handlers (page_display.js). The main window is
// drawn at the scale that fits it to the view, and fitted again whenever the view changes.
#include "platform/backend/page_display.h"

#include "platform/backend/page_events.h"
#include "platform/backend/page_layout.h"
#include "platform/backend/title_bar.h"
#include "platform/draw/draw.h"
#include "platform/draw/font.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

// The page's side, in page_display.js. Sizes and places are in device pixels: the page turns
// them into CSS pixels by its exact pixel ratio, so that each canvas's backing store is its box
// in device pixels and the browser never resamples it. Handles name the windows' elements.
extern "C" {
void pageStart(void);
void pageView(int* width, int* height, int* ratio, int* touch);
void pageOpenWindow(int handle, const char* title, int dialog);
void pageCloseWindow(int handle);
void pageSetTitle(int handle, const char* title);
void pageSizeWindow(int handle, int pixelWidth, int pixelHeight, int scale, int barHeight, int barScale);
void pagePlaceWindow(int handle, int left, int top, int layer);
void pagePut(int handle, const uint32_t* rows, int stride, int x, int width, int height, int top);
int pageNextInput(int32_t* record);
void pageSleep(void);
void pageEnded(int status);
}

namespace {

// The kinds of record page_display.js queues: the pointer's, and the view's change.
enum InputKind { kDown, kUp, kMove, kCancel, kView };
// kind, window, pointer, x, y (1/256 device pixels from the canvas's corner), pageX, pageY
// (1/256 device pixels from the page's), button
constexpr int kRecordLength = 8;

// Dialogs lie above every main window.
constexpr int kDialogLayer = 1000;
// CSS pixels: what of a dragged bar stays inside the view, how wide a finger's press on the
// close gadget may land from the bar's right end, and how tall the bar is at least where the
// page is worked by touch.
constexpr int kGrip = 32;
constexpr int kFingerReach = 44;
constexpr int kFingerBar = 24;

// A length in CSS pixels as device pixels at the ratio (120ths).
int devicePixels(int css, int ratio) { return css * ratio / kScaleUnit; }

// The bar of a window `width` pixels wide drawn at the scale (120ths): at the whole scale nearest
// to it, or, where fingers work the page, at the least whole scale that makes the bar kFingerBar
// CSS pixels tall (up to the largest whole scale), so that a finger can take it.
// A whole scale whose bar stays short even with the tallest line the face can have there is passed
// over without asking the browser for that size (each new size costs it a millisecond or more):
// the line scales with the size, and its ascent and descent are each rounded to the pixel, so the
// line at `whole` is at most `whole` times the line at 1, plus whole + 1 pixels, plus one for a
// descent rounded up.
TitleBar barFor(int width, int scale, int ratio, bool touch) {
    int whole = std::clamp((scale + kScaleUnit / 2) / kScaleUnit, 1, kMaxScale);
    if (touch) {
        const int line = fontLineHeight(kScaleUnit);
        while (whole < kMaxScale && TitleBar::forText(width, line * whole + whole + 2, whole).height <
                                        devicePixels(kFingerBar, ratio))
            ++whole;
    }
    TitleBar bar = TitleBar::forText(width, fontLineHeight(whole * kScaleUnit), whole);
    while (touch && whole < kMaxScale && bar.height < devicePixels(kFingerBar, ratio)) {
        ++whole;
        bar = TitleBar::forText(width, fontLineHeight(whole * kScaleUnit), whole);
    }
    return bar;
}

// 1/256 device pixels as the 1/256 steps of a pixel at `scale` pixels each that PageRoute reads,
// rounded up, so that its rounding down lands on the same device pixel.
int routeFixed(int fixed, int scale) { return fixed >= 0 ? (fixed + scale - 1) / scale : -(-fixed / scale); }

class PageDisplay final : public Display {
public:
    PageDisplay() {
        pageStart();
        readView();
    }

    ~PageDisplay() override {
        for (const Window& w : windows_) pageCloseWindow(static_cast<int>(w.handle));
    }

    // The scale that fits a window of the size, with our bar, inside the view.
    int scaleFor(int width, int height) override { return fitted(width, height); }

    DisplayHandle openWindow(const WindowSpec& spec) override {
        Window w;
        w.handle = ++lastHandle_;
        w.title = spec.title;
        w.parent = spec.parent;
        w.scale = std::clamp(spec.scale, kMinScaleUnits, kMaxScaleUnits);
        w.width = spec.width;
        w.height = spec.height;
        pageOpenWindow(static_cast<int>(w.handle), w.title.c_str(), w.parent ? 1 : 0);
        windows_.push_back(std::move(w));
        Window& opened = windows_.back();
        shape(opened);
        place(opened);
        return opened.handle;
    }

    void closeWindow(DisplayHandle window) override {
        route_.forget(window);
        if (drag_.window == window) drag_ = {};
        std::erase_if(windows_, [window](const Window& w) {
            if (w.handle != window) return false;
            pageCloseWindow(static_cast<int>(window));
            return true;
        });
    }

    void raiseWindow(DisplayHandle window) override {
        if (Window* w = find(window)) {
            w->layer = ++lastLayer_;
            show(*w);
        }
    }

    void setTitle(DisplayHandle window, const std::string& title) override {
        Window* w = find(window);
        if (!w) return;
        w->title = title;
        pageSetTitle(static_cast<int>(window), title.c_str());
        drawBar(*w);
    }

    // A new layout or a new scale. The window is placed again (see replace); a main window that
    // has grown past the view is fitted again.
    void resizeWindow(DisplayHandle window, int width, int height, int scale) override {
        Window* w = find(window);
        if (!w) return;
        w->width = width;
        w->height = height;
        w->scale = std::clamp(scale, kMinScaleUnits, kMaxScaleUnits);
        shape(*w);
        replace(*w);
        if (!w->parent) {
            const int fit = fitted(points(w->width, w->scale), points(w->height, w->scale));
            if (fit < w->scale) rescaleAll(fit);
        }
    }

    void present(DisplayHandle window, const Canvas& canvas, std::span<const Rect> areas) override {
        Window* w = find(window);
        if (!w) return;
        const Rect all{0, 0, std::min(canvas.width, w->width), std::min(canvas.height, w->height)};
        for (const Rect& area : areas) {
            const Rect shown = intersect(area, all);
            if (w->barPending) putBar(*w);
            put(*w, canvas, shown, w->bar.height);
        }
    }

    int descriptor() const override { return -1; }
    void flush() override {}
    bool sleepUntilEvents() override {
        for (Window& w : windows_)
            if (w.barPending) putBar(w);
        pageSleep();
        return true;
    }
    bool nextEvent(DisplayEvent& event) override {
        while (queue_.empty()) {
            int32_t record[kRecordLength] = {};
            if (!pageNextInput(record)) return false;
            take(record);
        }
        event = queue_.front();
        queue_.pop_front();
        return true;
    }
    bool lost() const override { return false; }
    std::string name() const override { return "page"; }

private:
    struct Window {
        DisplayHandle handle = 0;
        DisplayHandle parent = 0;
        std::string title;
        int width = 0;  // the content's pixels, below our bar
        int height = 0;
        int scale = kScaleUnit;  // the content's, in 120ths
        TitleBar bar;
        Canvas barPixels;
        bool barPending = false;  // drawn, but not yet put on the page's canvas
        bool closePressed = false;
        PagePlace at;
        bool moved = false;  // the player dragged it
        int layer = 0;
    };

    // The bar taken by the pointer: where the window and the pointer were then.
    struct Drag {
        DisplayHandle window = 0;
        PagePlace start;
        int x = 0;
        int y = 0;
    };

    Window* find(DisplayHandle handle) {
        for (Window& w : windows_)
            if (w.handle == handle) return &w;
        return nullptr;
    }
    Window* mainWindow() {
        for (Window& w : windows_)
            if (!w.parent) return &w;
        return nullptr;
    }

    void readView() {
        int touch = 0;
        pageView(&fit_.view.width, &fit_.view.height, &fit_.ratio, &touch);
        touch_ = touch != 0;
    }
    TitleBar barOf(int width, int scale) const { return barFor(width, scale, fit_.ratio, touch_); }

    // The points a length of pixels at the scale stands for (the toolkit's edges are rounded).
    static int points(int pixels, int scale) { return (pixels * kScaleUnit + scale / 2) / scale; }

    int fitted(int width, int height) const {
        return fittedScale(fit_, width, height, [this](int scale) { return barOf(0, scale).height; });
    }

    int boxWidth(const Window& w) const { return w.width; }
    int boxHeight(const Window& w) const { return w.bar.height + w.height; }
    PageBox boxOf(const Window& w) const { return {w.at.left, w.at.top, boxWidth(w), boxHeight(w)}; }

    // The canvas the size of bar and content, and the bar drawn for it. The bar goes to the page
    // with the content's first present, in the same pass, so that the page never shows a new
    // canvas with its bar alone; at the latest before the wait.
    void shape(Window& w) {
        w.bar = barOf(w.width, w.scale);
        pageSizeWindow(static_cast<int>(w.handle), w.width, w.bar.height + w.height, w.scale, w.bar.height,
                       w.bar.scale);
        paintBar(w);
        w.barPending = true;
    }

    void drawBar(Window& w) {
        paintBar(w);
        putBar(w);
    }

    void paintBar(Window& w) {
        w.barPixels.resize(w.bar.width, w.bar.height, 0);
        drawTitleBar(w.barPixels, w.title, w.closePressed, w.bar.scale);
    }

    void putBar(Window& w) {
        put(w, w.barPixels, w.barPixels.bounds(), 0);
        w.barPending = false;
    }

    // A main window centred in the view, a dialog over its main window and above it.
    void place(Window& w) {
        w.at = startPlace(w);
        w.layer = ++lastLayer_;
        show(w);
    }

    PagePlace startPlace(const Window& w) {
        const Window* parent = w.parent ? find(w.parent) : nullptr;
        if (parent) return centredOver(boxOf(*parent), boxWidth(w), boxHeight(w), fit_.view);
        return centredInView(fit_.view, boxWidth(w), boxHeight(w));
    }

    // After a new size or a new view: the main window centred again, and a dialog over it
    // unless the player moved it; a moved one stays where it is while it is wholly inside the
    // view, and otherwise comes back in by the least move.
    void replace(Window& w) {
        if (!w.moved)
            w.at = startPlace(w);
        else if (!insideView(w.at, boxWidth(w), boxHeight(w), fit_.view))
            w.at = keptInView(w.at, boxWidth(w), boxHeight(w), fit_.view);
        show(w);
    }

    void show(const Window& w) {
        pagePlaceWindow(static_cast<int>(w.handle), w.at.left, w.at.top,
                        w.layer + (w.parent ? kDialogLayer : 0));
    }

    // Puts an area of the pixels at `top` pixels down. The page reads the canvas's own memory,
    // whose words are already in its byte order: the rows the area spans, of which it takes the
    // area's columns.
    void put(const Window& w, const Canvas& pixels, const Rect& area, int top) {
        if (area.w <= 0 || area.h <= 0) return;
        const uint32_t* rows =
            pixels.pixels.data() + static_cast<size_t>(area.y) * static_cast<size_t>(pixels.width);
        pagePut(static_cast<int>(w.handle), rows, pixels.width, area.x, area.w, area.h, top + area.y);
    }

    void take(const int32_t* record) {
        if (record[0] == kView) {
            refit();
            return;
        }
        Window* w = find(static_cast<DisplayHandle>(record[1]));
        if (!w) return;
        PagePointer input;
        input.kind = static_cast<PagePointer::Kind>(record[0]);
        input.window = w->handle;
        input.pointer = record[2];
        int x = record[3], y = record[4];
        reachClose(*w, x, y);
        // PageRoute reads positions in steps of the bar's scale: the same device pixels.
        input.x = routeFixed(x, w->bar.scale);
        input.y = routeFixed(y, w->bar.scale);
        input.pageX = record[5];
        input.pageY = record[6];
        input.button = record[7];
        for (const PageAction& action : route_.handle(input, w->bar)) act(*w, action);
    }

    // A finger is wider than the close gadget on a phone: a press anywhere on the bar's right end,
    // kFingerReach CSS pixels wide, is taken at the gadget's middle.
    void reachClose(const Window& w, int& x, int& y) const {
        const Rect gadget = w.bar.closeGadget();
        if (gadget.w <= 0 || y < 0 || y >= w.bar.height * kPageFixedOne || x >= w.bar.width * kPageFixedOne)
            return;
        const int left = closeReachLeft(w.bar.width, gadget.x, devicePixels(kFingerReach, fit_.ratio));
        if (x < left * kPageFixedOne) return;
        x = (gadget.x + gadget.w / 2) * kPageFixedOne;
        y = (gadget.y + gadget.h / 2) * kPageFixedOne;
    }

    void act(Window& w, const PageAction& action) {
        switch (action.kind) {
        case PageAction::Report: queue_.push_back(action.event); return;
        case PageAction::StartDrag:
            drag_ = {w.handle, w.at, action.x, action.y};
            raiseWindow(w.handle);
            return;
        case PageAction::DragTo:
            if (drag_.window != w.handle) return;
            w.at = draggedTo(drag_.start, action.x - drag_.x, action.y - drag_.y, boxWidth(w), fit_.view,
                             devicePixels(kGrip, fit_.ratio));
            w.moved = true;
            show(w);
            return;
        case PageAction::CloseLook:
            w.closePressed = action.pressed;
            drawBar(w);
            return;
        }
    }

    // The view changed (a resize, a rotation, a zoom, another screen's ratio): the main window's
    // fitted scale again. Every window asks to be drawn at a new one, and is placed again when it
    // has been resized; at the same scale they are placed again at once.
    void refit() {
        readView();
        Window* main = mainWindow();
        if (!main) return;
        const int fit = fitted(points(main->width, main->scale), points(main->height, main->scale));
        if (fit != main->scale) {
            rescaleAll(fit);
            return;
        }
        replace(*main);
        for (Window& w : windows_)
            if (w.parent) replace(w);
    }

    void rescaleAll(int scale) {
        for (const Window& w : windows_) {
            DisplayEvent event;
            event.kind = DisplayEvent::Rescale;
            event.window = w.handle;
            event.scale = scale;
            queue_.push_back(event);
        }
    }

    PageFit fit_;
    bool touch_ = false;  // fingers are the page's main pointer
    std::vector<Window> windows_;
    std::deque<DisplayEvent> queue_;
    PageRoute route_;
    Drag drag_;
    DisplayHandle lastHandle_ = 0;
    int lastLayer_ = 0;
};

}  // namespace

std::unique_ptr<Display> openPageDisplay(std::string* error) {
    (void)error;
    return std::make_unique<PageDisplay>();
}

void showPageEnded(int status) { pageEnded(status); }
