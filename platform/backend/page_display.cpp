// The page's display: windows are elements of the page, presents are putImageData on their
// canvases, input comes from the page's pointer handlers (page_display.js).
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

// The page's side, in page_display.js. Sizes are in pixels of the backing store and in CSS
// pixels; handles name the windows' elements.
extern "C" {
int pageStart(void);
void pageViewSize(int* width, int* height);
void pageOpenWindow(int handle, const char* title, int dialog);
void pageCloseWindow(int handle);
void pageSetTitle(int handle, const char* title);
void pageSizeWindow(int handle, int cssWidth, int cssHeight, int pixelWidth, int pixelHeight, int scale120);
void pagePlaceWindow(int handle, int left, int top, int layer);
void pagePut(int handle, const uint32_t* rows, int stride, int x, int width, int height, int top);
int pageNextInput(int32_t* record);
void pageSleep(void);
void pageEnded(int status);
}

namespace {

// The kinds of record page_display.js queues, beside the pointer's.
enum InputKind { kDown, kUp, kMove, kCancel, kScale };
constexpr int kRecordLength = 8;  // kind, window, pointer, x, y, pageX, pageY, button or scale

// Dialogs lie above every main window.
constexpr int kDialogLayer = 1000;

class PageDisplay final : public Display {
public:
    explicit PageDisplay(int scale) : scale_(std::clamp(scale, 1, kMaxScale)) {}

    ~PageDisplay() override {
        for (const Window& w : windows_) pageCloseWindow(static_cast<int>(w.handle));
    }

    // The page draws at whole scales; the seam counts them in 120ths.
    int scaleFor(int, int) override { return scale_ * kScaleUnit; }

    DisplayHandle openWindow(const WindowSpec& spec) override {
        Window w;
        w.handle = ++lastHandle_;
        w.title = spec.title;
        w.parent = spec.parent;
        w.scale = std::max(spec.scale / kScaleUnit, 1);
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

    void resizeWindow(DisplayHandle window, int width, int height, int scale) override {
        Window* w = find(window);
        if (!w) return;
        w->width = width;
        w->height = height;
        w->scale = std::max(scale / kScaleUnit, 1);
        shape(*w);
        show(*w);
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
        int scale = 1;
        TitleBar bar;
        Canvas barPixels;
        bool barPending = false;  // drawn, but not yet put on the page's canvas
        bool closePressed = false;
        PagePlace at;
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

    PageView view() const {
        PageView v;
        pageViewSize(&v.width, &v.height);
        return v;
    }
    int cssWidth(const Window& w) const { return w.width / w.scale; }
    int cssHeight(const Window& w) const { return (w.bar.height + w.height) / w.scale; }

    // The canvas the size of bar and content, and the bar drawn for it. The bar goes to the page
    // with the content's first present, in the same pass, so that the page never shows a new
    // canvas with its bar alone; at the latest before the wait.
    void shape(Window& w) {
        w.bar = TitleBar::forText(w.width, fontLineHeight(w.scale), w.scale);
        pageSizeWindow(static_cast<int>(w.handle), cssWidth(w), cssHeight(w), w.width,
                       w.bar.height + w.height, w.scale * 120);
        paintBar(w);
        w.barPending = true;
    }

    void drawBar(Window& w) {
        paintBar(w);
        putBar(w);
    }

    void paintBar(Window& w) {
        w.barPixels.resize(w.bar.width, w.bar.height, 0);
        drawTitleBar(w.barPixels, w.title, w.closePressed, w.scale);
    }

    void putBar(Window& w) {
        put(w, w.barPixels, w.barPixels.bounds(), 0);
        w.barPending = false;
    }

    // A main window centred in the view, a dialog over its main window and above it.
    void place(Window& w) {
        const PageView v = view();
        const Window* parent = w.parent ? find(w.parent) : nullptr;
        if (parent) {
            const PageBox box{parent->at.left, parent->at.top, cssWidth(*parent), cssHeight(*parent)};
            w.at = centredOver(box, cssWidth(w), cssHeight(w), v);
        } else {
            w.at = centredInView(v, cssWidth(w), cssHeight(w));
        }
        w.layer = ++lastLayer_;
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
        if (record[0] == kScale) {
            rescale(record[7]);
            return;
        }
        PagePointer input;
        input.kind = static_cast<PagePointer::Kind>(record[0]);
        input.window = static_cast<DisplayHandle>(record[1]);
        input.pointer = record[2];
        input.x = record[3];
        input.y = record[4];
        input.pageX = record[5];
        input.pageY = record[6];
        input.button = record[7];
        Window* w = find(input.window);
        if (!w) return;
        for (const PageAction& action : route_.handle(input, w->bar)) act(*w, action);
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
            w.at = draggedTo(drag_.start, action.x - drag_.x, action.y - drag_.y, cssWidth(w), view());
            show(w);
            return;
        case PageAction::CloseLook:
            w.closePressed = action.pressed;
            drawBar(w);
            return;
        }
    }

    // The page's pixel ratio changed: every window asks to be drawn at the new scale.
    void rescale(int scale) {
        scale_ = std::clamp(scale, 1, kMaxScale);
        for (const Window& w : windows_) {
            DisplayEvent event;
            event.kind = DisplayEvent::Rescale;
            event.window = w.handle;
            event.scale = scale_ * kScaleUnit;
            queue_.push_back(event);
        }
    }

    int scale_;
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
    return std::make_unique<PageDisplay>(pageStart());
}

void showPageEnded(int status) { pageEnded(status); }
