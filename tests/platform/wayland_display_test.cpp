// Tests of the Wayland back end against the test's own compositor: seats that come and go, a
// protocol error or a lost compositor named, a missing shell named, a flush the socket could
// not take whole, windows drawn at the compositor's preferred fractional scale, and the whole
// scales of the outputs a window is on.
#include "platform/backend/wayland_display.h"

#include "support/fake_compositor.h"

#include "platform/draw/canvas.h"

#include <poll.h>
#include <wayland-client-protocol.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

void PrintTo(const FakeCompositor::Shown& s, std::ostream* out) {
    *out << "buffer " << s.bufferWidth << "x" << s.bufferHeight << " scale " << s.bufferScale
         << ", destination " << s.destinationWidth << "x" << s.destinationHeight << ", min " << s.minWidth
         << "x" << s.minHeight << ", max " << s.maxWidth << "x" << s.maxHeight;
}

namespace {

constexpr uint32_t kPointer = WL_SEAT_CAPABILITY_POINTER;
constexpr uint32_t kKeyboard = WL_SEAT_CAPABILITY_KEYBOARD;

class WaylandBackEnd : public ::testing::Test {
protected:
    void connect(int width = 200, int height = 120, int scale = kScaleUnit) {
        std::string error;
        display = openWaylandDisplay(&error);
        ASSERT_TRUE(display) << error;
        window = display->openWindow({"Pellmark", width, height, scale, 0});
        ASSERT_NE(window, 0u);
    }
    // Presents all of a canvas of the size and waits until the compositor has taken it.
    FakeCompositor::Shown presentWhole(int width, int height) {
        Canvas canvas;
        canvas.resize(width, height, 0xff204060);
        const Rect all = canvas.bounds();
        display->present(window, canvas, std::span<const Rect>(&all, 1));
        display->sync();
        return fake->shown();
    }
    int rescales(int scale) {
        int count = 0;
        for (const DisplayEvent& e : events) count += e.kind == DisplayEvent::Rescale && e.scale == scale;
        return count;
    }

    // Takes the display's events, sleeping on its descriptor, until `done` holds; false after two
    // seconds without.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            display->flush();
            DisplayEvent event;
            while (display->nextEvent(event)) events.push_back(event);
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            // As the program's wait does: the display hears that its socket woke the sleep.
            pollfd socket{display->descriptor(), POLLIN, 0};
            if (poll(&socket, 1, 20) > 0) display->descriptorReadable();
        }
    }
    bool got(DisplayEvent::Kind kind) {
        return pumpUntil([&] {
            for (const DisplayEvent& e : events)
                if (e.kind == kind && e.window == window) return true;
            return false;
        });
    }
    // Presses the left button over the content through the seat and waits for the toolkit's press.
    void press(int seat) {
        events.clear();
        fake->enter(seat, 50, 90);  // below our title bar
        fake->button(seat, true);
        ASSERT_TRUE(got(DisplayEvent::MouseDown)) << "seat " << seat;
    }

    std::unique_ptr<FakeCompositor> fake = std::make_unique<FakeCompositor>();
    std::unique_ptr<Display> display;  // after the compositor: it goes first
    DisplayHandle window = 0;
    std::vector<DisplayEvent> events;
};

TEST_F(WaylandBackEnd, EverySeatIsBoundAndOneThatGoesEndsItsPress) {
    const int first = fake->addSeat(kPointer | kKeyboard), second = fake->addSeat(kPointer);
    connect();
    ASSERT_TRUE(pumpUntil([&] { return fake->pointersOf(first) == 1 && fake->pointersOf(second) == 1; }));
    press(second);
    events.clear();
    fake->removeSeat(second);
    EXPECT_TRUE(got(DisplayEvent::PointerLost));
    EXPECT_TRUE(pumpUntil([&] { return fake->pointersOf(second) == 0 && fake->seatObjectsOf(second) == 0; }))
        << "the gone seat's pointer and seat were not released";
    press(first);
    EXPECT_FALSE(display->lost());
}

TEST_F(WaylandBackEnd, ASeatAddedLaterIsBound) {
    fake->addSeat(kKeyboard);
    connect();
    const int later = fake->addSeat(kPointer);
    ASSERT_TRUE(pumpUntil([&] { return fake->pointersOf(later) == 1; }));
    press(later);
}

TEST_F(WaylandBackEnd, APointerThatGoesEndsItsPressAndOneThatComesWorks) {
    const int seat = fake->addSeat(kPointer | kKeyboard);
    connect();
    ASSERT_TRUE(pumpUntil([&] { return fake->pointersOf(seat) == 1; }));
    press(seat);
    events.clear();
    fake->setCapabilities(seat, kKeyboard);
    EXPECT_TRUE(got(DisplayEvent::PointerLost));
    EXPECT_TRUE(pumpUntil([&] { return fake->pointersOf(seat) == 0; }));
    fake->setCapabilities(seat, kPointer | kKeyboard);
    ASSERT_TRUE(pumpUntil([&] { return fake->pointersOf(seat) == 1; }));
    press(seat);
}

TEST_F(WaylandBackEnd, AProtocolErrorIsNamedWithTheCompositorsMessage) {
    connect();
    fake->postErrorOnShell(3, "buffer before configure");
    ASSERT_TRUE(pumpUntil([&] { return display->lost(); }));
    const std::string reason = display->lostReason();
    EXPECT_EQ(reason.rfind("the compositor raised protocol error 3 on xdg_surface@", 0), 0u) << reason;
    EXPECT_NE(reason.find("(unconfigured_buffer): buffer before configure"), std::string::npos) << reason;
}

TEST_F(WaylandBackEnd, ACompositorThatGoesIsNamed) {
    connect();
    fake.reset();
    ASSERT_TRUE(pumpUntil([&] { return display->lost(); }));
    EXPECT_EQ(display->lostReason(), "the compositor closed the connection");
    EXPECT_EQ(display->openWindow({"Pellmark", 200, 120, kScaleUnit, 0}), 0u);
}

TEST_F(WaylandBackEnd, ACompositorWithoutShellIsNamed) {
    fake.reset();
    fake = std::make_unique<FakeCompositor>(false);
    std::string error;
    EXPECT_FALSE(openWaylandDisplay(&error));
    EXPECT_NE(error.find("offers no xdg_wm_base"), std::string::npos) << error;
}

// While the compositor reads nothing, requests fill the socket: the flush that cannot send them
// all asks for the descriptor to be watched for writing, and once the compositor reads again,
// flushes on a writable descriptor send the rest.
TEST_F(WaylandBackEnd, AFlushTheSocketCannotTakeWholeAsksToWrite) {
    connect();
    EXPECT_FALSE(display->wantsWrite());
    fake->pause();
    const std::string title(2000, 't');
    int sent = 0;
    for (; sent < 5000 && !display->wantsWrite(); ++sent) {
        display->setTitle(window, title);
        display->flush();
    }
    ASSERT_TRUE(display->wantsWrite()) << "the socket took " << sent << " titles";
    EXPECT_FALSE(display->lost());
    fake->resume();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (display->wantsWrite() && std::chrono::steady_clock::now() < end) {
        pollfd socket{display->descriptor(), POLLOUT, 0};
        if (poll(&socket, 1, 100) > 0) display->flush();
    }
    EXPECT_FALSE(display->wantsWrite());
    display->sync();  // a round trip: everything sent was taken and answered
    EXPECT_FALSE(display->lost()) << display->lostReason();
}

// Where the compositor tells preferred scales, the window is drawn at them: the toolkit hears each
// change once (Rescale), the buffer has the pixels of the surface size at the scale with a buffer
// scale of 1, and the viewport and the size limits keep the surface's size in points.
TEST_F(WaylandBackEnd, AtAPreferredFractionalScaleBuffersHaveThePixelsAndTheSurfaceItsPoints) {
    fake.reset();
    fake = std::make_unique<FakeCompositor>(true, true);
    connect();
    ASSERT_TRUE(fake->hasFractionalScale()) << "no wp_fractional_scale_v1 for the window's surface";
    const FakeCompositor::Shown first = presentWhole(200, 120);
    const int bar = first.bufferHeight - 120;  // our title bar: this compositor frames nothing
    ASSERT_GT(bar, 0);
    const int points = 120 + bar;  // the window's height in surface units at scale 1
    EXPECT_EQ(first,
              (FakeCompositor::Shown{200, points, 1, 200, points, 200, points, 200, points, first.commits}));

    fake->prefer(180);
    ASSERT_TRUE(pumpUntil([&] { return rescales(180) == 1; })) << "no Rescale to 180";
    fake->prefer(180);
    display->sync();  // the round trip takes what the compositor sent before its answer
    for (DisplayEvent e; display->nextEvent(e);) events.push_back(e);
    EXPECT_EQ(rescales(180), 1) << "a preferred scale told again is no change";

    // The toolkit lays the window out again at 1.5: 200 × 120 points are 300 × 180 pixels.
    display->resizeWindow(window, 300, 180, 180);
    const FakeCompositor::Shown large = presentWhole(300, 180);
    const int total = (points * 180 + 60) / 120;  // the whole window's pixels, halves up
    EXPECT_EQ(large,
              (FakeCompositor::Shown{300, total, 1, 200, points, 200, points, 200, points, large.commits}));

    events.clear();
    fake->prefer(120);
    EXPECT_TRUE(pumpUntil([&] { return rescales(120) == 1; })) << "no Rescale back to 120";
}

// Without fractional scales a window follows the whole scales of the outputs it is on: moved
// onto a scale-2 output beside its scale-1 one it is asked for 2, and off it again for 1.
TEST_F(WaylandBackEnd, AWindowLeavingAScaleTwoOutputGoesBackToScaleOne) {
    const int low = fake->addOutput(1), high = fake->addOutput(2);
    connect();
    display->sync();  // the outputs' globals heard and bound
    display->sync();  // and their scales told
    fake->surfaceOnOutput(low, true);
    fake->surfaceOnOutput(high, true);
    ASSERT_TRUE(pumpUntil([&] { return rescales(240) == 1; })) << "no Rescale to 240 on the scale-2 output";
    events.clear();
    fake->surfaceOnOutput(high, false);
    EXPECT_TRUE(pumpUntil([&] { return rescales(120) == 1; }))
        << "the window kept scale 2 off the scale-2 output";
    EXPECT_EQ(rescales(240), 0);
}

// A preferred scale that comes with the first configure: the window is asked to draw at it at
// once, and no buffers are made at the scale it opened with.
TEST_F(WaylandBackEnd, APreferredScaleAtTheStartMakesNoBuffersAtTheOldScale) {
    fake.reset();
    fake = std::make_unique<FakeCompositor>(true, true);
    fake->preferAtOnce(180);
    connect(400, 240, 240);
    ASSERT_TRUE(pumpUntil([&] { return rescales(180) == 1; }));
    EXPECT_EQ(fake->buffersMade(), 0) << "buffers at the scale the window no longer draws at";
    display->resizeWindow(window, 300, 180, 180);
    const FakeCompositor::Shown shown = presentWhole(300, 180);
    EXPECT_EQ(shown.bufferWidth, 300);
    EXPECT_EQ(shown.destinationWidth, 200);
    EXPECT_EQ(fake->buffersMade(), 2) << "one to show and one to draw into";
}

// Without the protocol the window keeps whole scales: buffer scale 2, no viewport.
TEST_F(WaylandBackEnd, WithoutFractionalScalesTheBufferScaleIsWhole) {
    connect(400, 240, 240);
    const FakeCompositor::Shown shown = presentWhole(400, 240);
    EXPECT_EQ(shown.bufferScale, 2);
    EXPECT_EQ(shown.bufferWidth, 400);
    EXPECT_EQ(shown.destinationWidth, 0) << "a viewport where none was offered";
    EXPECT_EQ(shown.minWidth, 200);
    EXPECT_EQ(shown.maxHeight, shown.bufferHeight / 2);
    EXPECT_EQ(shown.minHeight, shown.maxHeight);
}

}  // namespace
