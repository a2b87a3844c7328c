// The display in memory: what tests run the toolkit on, with the same pixels a screen would get.
#include "platform/testing/memory_display.h"

#include "platform/backend/scale.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <algorithm>
#include <cstdint>

// Plays a display connection in memory: each window is a record with its canvas, found by handle,
// and an eventfd is the descriptor a sleep watches. Injected events go into a queue and make the
// eventfd readable; nextEvent hands them out in order and quiets the eventfd once none is left.
// The mutex covers only the queue and the lost flag, so windows, counters and the idle step belong
// to the toolkit's thread.
MemoryDisplay::MemoryDisplay() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

MemoryDisplay::~MemoryDisplay() {
    if (wake_ >= 0) close(wake_);
}

int MemoryDisplay::scaleFor(int width, int height) {
    return fitScale(scale_, width, height, screenWidth_, screenHeight_);
}

DisplayHandle MemoryDisplay::openWindow(const WindowSpec& spec) {
    if (refusals_ > 0) {
        --refusals_;
        // 0 is free to mean failure, since handles count up from 1.
        return 0;
    }
    if (spec.width <= 0 || spec.height <= 0) return 0;
    const DisplayHandle handle = nextHandle_++;
    Shown& shown = windows_[handle];
    shown.spec = spec;
    shown.pixels.resize(spec.width, spec.height, 0xff000000);
    return handle;
}

void MemoryDisplay::closeWindow(DisplayHandle window) { windows_.erase(window); }

void MemoryDisplay::raiseWindow(DisplayHandle window) {
    if (auto it = windows_.find(window); it != windows_.end()) ++it->second.raises;
}

void MemoryDisplay::setTitle(DisplayHandle window, const std::string& title) {
    if (auto it = windows_.find(window); it != windows_.end()) it->second.spec.title = title;
}

void MemoryDisplay::resizeWindow(DisplayHandle window, int width, int height, int scale) {
    auto it = windows_.find(window);
    if (it == windows_.end() || width <= 0 || height <= 0) return;
    it->second.spec.width = width;
    it->second.spec.height = height;
    it->second.spec.scale = scale;
    it->second.pixels.resize(width, height, 0xff000000);
}

void MemoryDisplay::present(DisplayHandle window, const Canvas& canvas, std::span<const Rect> areas) {
    auto it = windows_.find(window);
    if (it == windows_.end() || !it->second.open) return;
    Canvas& shown = it->second.pixels;
    for (const Rect& area : areas) {
        const int x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
        // Clipped to both canvases, as their sizes may differ. An area at x -5 and 20 wide copies
        // columns 0 to 14; one wholly outside gives x1 below x0 and copies nothing.
        const int x1 = std::min({area.x + area.w, canvas.width, shown.width});
        const int y1 = std::min({area.y + area.h, canvas.height, shown.height});
        for (int y = y0; y < y1; ++y)
            std::copy_n(&canvas.pixels[static_cast<size_t>(y) * canvas.width + x0], std::max(x1 - x0, 0),
                        &shown.pixels[static_cast<size_t>(y) * shown.width + x0]);
    }
    // Counted even when the areas are empty or clipped away.
    ++it->second.presents;
    ++presents_;
}

namespace {

// Shared by all memory displays, so a step can be set before one is opened.
std::function<void()> idleStep;

}  // namespace

void MemoryDisplay::setIdleStep(std::function<void()> step) { idleStep = std::move(step); }

void MemoryDisplay::queueDuringFlush(const DisplayEvent& event) { duringFlush_.push_back(event); }

void MemoryDisplay::flush() {
    if (unsent_ && writable_) {
        const std::function<void()> sent = std::move(unsent_);
        // A moved-from function may still hold something, so it is emptied by hand. This comes
        // before the call, which may then hold a new request.
        unsent_ = {};
        sent();
    }
    // Readiness counts for one flush only; the next sleep has to report it again.
    writable_ = false;
    if (!duringFlush_.empty()) {
        std::lock_guard lock(mutex_);
        queue_.insert(queue_.end(), duringFlush_.begin(), duringFlush_.end());
        duringFlush_.clear();
    }
    if (!idleStep) return;
    // A step may set another step, or none, while it runs.
    const std::function<void()> step = idleStep;
    step();
    // Needed even when the step has just removed itself: the sleep must end once more for its
    // effects to be seen.
    wake();
}

bool MemoryDisplay::nextEvent(DisplayEvent& event) {
    std::lock_guard lock(mutex_);
    // Once the connection is lost, events still queued are no longer handed out.
    if (queue_.empty() || lost_) {
        // While a step stands in for the user, the sleep stays awake so that the step runs
        // again each time the program would sleep.
        if (idleStep) return false;
        // One read resets the counter, however many wakes have added up, and returns at once if
        // there were none. The lock is still held, so an event pushed later has its wake after
        // this read and cannot be slept through.
        uint64_t count = 0;
        [[maybe_unused]] ssize_t got = read(wake_, &count, sizeof count);
        return false;
    }
    event = queue_.front();
    queue_.erase(queue_.begin());
    return true;
}

bool MemoryDisplay::lost() const {
    std::lock_guard lock(mutex_);
    return lost_;
}

void MemoryDisplay::wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(wake_, &one, sizeof one);
}

void MemoryDisplay::inject(const DisplayEvent& event) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(event);
    }
    wake();
}

void MemoryDisplay::destroyFromOutside(DisplayHandle window) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    // The record stays until closeWindow, so its last pixels and counts can still be read, while
    // present ignores it.
    it->second.open = false;
    DisplayEvent gone;
    gone.kind = DisplayEvent::Destroyed;
    gone.window = window;
    inject(gone);
}

void MemoryDisplay::rescale(DisplayHandle window, int scale) {
    DisplayEvent news;
    news.kind = DisplayEvent::Rescale;
    news.window = window;
    news.scale = scale;
    inject(news);
}

void MemoryDisplay::loseConnection() {
    {
        std::lock_guard lock(mutex_);
        lost_ = true;
    }
    wake();
}

const MemoryDisplay::Shown* MemoryDisplay::window(DisplayHandle handle) const {
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : &it->second;
}

std::unique_ptr<Display> openMemoryDisplay(std::string* error) {
    (void)error;
    return std::make_unique<MemoryDisplay>();
}

MemoryDisplay* memoryDisplay() { return dynamic_cast<MemoryDisplay*>(display()); }
