// A display held in memory: windows are canvases, input is injected, presents are counted.
#pragma once

#include "platform/backend/display.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

class MemoryDisplay : public Display {
public:
    // What the display shows of one window.
    struct Shown {
        WindowSpec spec;
        Canvas pixels;  // what was last presented, at the window's size
        uint64_t presents = 0;
        bool open = true;
        int raises = 0;
    };

    MemoryDisplay();
    ~MemoryDisplay() override;

    int scaleFor(int width, int height) override;
    DisplayHandle openWindow(const WindowSpec& spec) override;
    void closeWindow(DisplayHandle window) override;
    void raiseWindow(DisplayHandle window) override;
    void setTitle(DisplayHandle window, const std::string& title) override;
    void resizeWindow(DisplayHandle window, int width, int height, int scale) override;
    void setIcons(std::span<const IconImage> icons) override { icons_.assign(icons.begin(), icons.end()); }
    void present(DisplayHandle window, const Canvas& canvas, std::span<const Rect> areas) override;
    int descriptor() const override { return wake_; }
    // Runs the idle step, if one is set, as the program is about to sleep.
    void flush() override;
    bool nextEvent(DisplayEvent& event) override;
    bool lost() const override;
    std::string name() const override { return "display in memory"; }

    // Safe from any thread: queues an event and wakes a sleeping Wait.
    void inject(const DisplayEvent& event);
    // The server removes a window, as another client destroying it would, and says so.
    void destroyFromOutside(DisplayHandle window);
    // The connection breaks: nothing more arrives, and a sleeping Wait wakes to see it.
    void loseConnection();
    // While set, every flush (the program is about to sleep) runs the step and then wakes the
    // sleep, so that the step stands in for the user; the step injects input or checks state.
    static void setIdleStep(std::function<void()> step);
    // Queues an event during the next flush without waking a sleep, as a real connection
    // leaves what it read while writing in its own queue.
    void queueDuringFlush(const DisplayEvent& event);
    // Requests the socket would not take yet: while held the display wants to write, and the
    // first flush after the sleep saw the descriptor ready sends them and runs `sent`.
    void holdUnsent(std::function<void()> sent) {
        unsent_ = std::move(sent);
        writable_ = false;
    }
    bool wantsWrite() const override { return static_cast<bool>(unsent_); }
    void descriptorReadable() override { writable_ = true; }
    // Makes the next n window openings fail.
    void refuseOpenings(int n) { refusals_ = n; }
    // The scale new windows are asked to take (120ths), and the screen they must fit on (pixels).
    void setScale(int scale) { scale_ = scale; }
    void setScreen(int width, int height) {
        screenWidth_ = width;
        screenHeight_ = height;
    }
    // The window moved to a screen of another scale: the display says so, as Wayland would.
    void rescale(DisplayHandle window, int scale);

    const Shown* window(DisplayHandle handle) const;
    uint64_t presentCount() const { return presents_; }
    const std::vector<IconImage>& icons() const { return icons_; }

private:
    void wake();

    std::map<DisplayHandle, Shown> windows_;
    DisplayHandle nextHandle_ = 1;
    uint64_t presents_ = 0;
    int refusals_ = 0;
    std::function<void()> unsent_;
    bool writable_ = false;
    int scale_ = kScaleUnit;
    int screenWidth_ = 3840;
    int screenHeight_ = 2160;
    std::vector<IconImage> icons_;

    mutable std::mutex mutex_;  // guards the queue and the lost flag
    std::vector<DisplayEvent> queue_;
    std::vector<DisplayEvent> duringFlush_;
    bool lost_ = false;
    int wake_ = -1;  // an eventfd, readable while events wait
};

// The opener for setDisplayOpener.
std::unique_ptr<Display> openMemoryDisplay(std::string* error);
// The toolkit's display when it is a memory display, else null.
MemoryDisplay* memoryDisplay();
