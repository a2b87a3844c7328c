// Tests of our Wayland title bar: its layout, what a point on the window means, and its pixels.
#include "platform/backend/title_bar.h"

#include "platform/draw/canvas.h"
#include "platform/draw/draw.h"
#include "platform/draw/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Place = TitleBar::Place;

constexpr TitleBar kBar{200, 21};

TEST(TitleBarLayout, PointsMeanBarGadgetOrContent) {
    const Rect gadget = kBar.closeGadget();
    struct Case {
        std::string name;
        TitleBar bar;
        int x, y;
        Place expected;
    };
    const std::vector<Case> cases{
        {"left end of the bar", kBar, 0, 0, Place::Bar},
        {"middle of the bar", kBar, 100, 10, Place::Bar},
        {"last row of the bar", kBar, 100, kBar.height - 1, Place::Bar},
        {"first row of the content", kBar, 100, kBar.height, Place::Content},
        {"content below the gadget", kBar, gadget.x + 1, kBar.height, Place::Content},
        {"far below, while a press holds the pointer", kBar, 10, 5000, Place::Content},
        {"gadget's top-left pixel", kBar, gadget.x, gadget.y, Place::Close},
        {"gadget's bottom-right pixel", kBar, gadget.x + gadget.w - 1, gadget.y + gadget.h - 1, Place::Close},
        {"just left of the gadget", kBar, gadget.x - 1, gadget.y + 2, Place::Bar},
        {"right of the gadget, at the bar's end", kBar, kBar.width - 1, gadget.y + 2, Place::Bar},
        // The gadget's edges where a 21-pixel bar puts them, so that a gadget grown by a pixel
        // shows: 17 pixels square, from (180, 2) to (196, 18).
        {"gadget's last column", kBar, 196, 10, Place::Close},
        {"gadget's last row", kBar, 190, 18, Place::Close},
        {"the column right of the gadget", kBar, 197, 10, Place::Bar},
        {"the row below the gadget", kBar, 190, 19, Place::Bar},
        {"without our bar the top row is content", TitleBar{200, 0}, 0, 0, Place::Content},
        {"without our bar the top-right corner is content", TitleBar{200, 0}, 199, 0, Place::Content},
    };
    for (const Case& c : cases) EXPECT_EQ(c.bar.placeOf(c.x, c.y), c.expected) << c.name;
}

TEST(TitleBarLayout, ContentCoordinatesMoveUpByTheBar) {
    EXPECT_EQ(kBar.contentY(kBar.height), 0);
    EXPECT_EQ(kBar.contentY(kBar.height + 37), 37);
    EXPECT_EQ(kBar.contentY(0), -kBar.height);
    EXPECT_EQ((TitleBar{200, 0}.contentY(37)), 37);
}

// At any font size (none at all included) and scale the gadget is a square inside the bar, at its
// right end, and the bar is a whole number of points high (the compositor needs whole points).
TEST(TitleBarLayout, GadgetFitsTheBarAtEveryLineHeightAndScale) {
    for (int scale = 1; scale <= 4; ++scale)
        for (int line = 0; line <= 40 * scale; ++line) {
            const TitleBar bar = TitleBar::forText(300 * scale, line, scale);
            const Rect g = bar.closeGadget();
            SCOPED_TRACE("line height " + std::to_string(line) + " at scale " + std::to_string(scale));
            EXPECT_GE(bar.height, line + 2 * scale);
            EXPECT_EQ(bar.height % scale, 0);
            EXPECT_EQ(g.w, g.h);
            EXPECT_GE(g.w, 8 * scale);
            EXPECT_GT(g.y, 0);
            EXPECT_LT(g.y + g.h, bar.height);
            EXPECT_LT(g.x + g.w, bar.width);
            EXPECT_GT(g.x + g.w, bar.width - 6 * scale);
        }
}

class TitleBarPixels : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(openFont(&error)) << error;
        layout = TitleBar::forText(260, fontLineHeight());
    }
    void TearDown() override { closeFont(); }

    Canvas drawn(const std::string& title, bool pressed) const {
        Canvas bar;
        bar.resize(layout.width, layout.height, 0xff123456);
        drawTitleBar(bar, title, pressed, layout.scale);
        return bar;
    }
    // Rows with dark text ink (darker than the bevel's shadow) in the bar's left half.
    static int inkRows(const Canvas& c) {
        int rows = 0;
        for (int y = 0; y < c.height; ++y) {
            bool ink = false;
            for (int x = 0; x < c.width / 2 && !ink; ++x) ink = (c.at(x, y) & 0xff) < 0x50;
            rows += ink;
        }
        return rows;
    }
    static int ink(const Canvas& c, Rect area) {
        int n = 0;
        for (int y = area.y; y < area.y + area.h; ++y)
            for (int x = area.x; x < area.x + area.w; ++x) n += c.at(x, y) != palette::background;
        return n;
    }

    TitleBar layout;
};

// The bar a window carries at each scale (120ths): at whole scales the bar of the font's line at
// that scale; at fractional ones a whole number of points, its pixels those that take the
// window's height in points from the content's to the whole window's.
TEST_F(TitleBarPixels, TheBarAtEveryScaleIsAWholeNumberOfPoints) {
    const int points = layout.height;  // at scale 1 a pixel is a point
    for (int whole = 1; whole <= 4; ++whole) {
        const TitleBar bar = TitleBar::atScale(260 * whole, 456 * whole, whole * kScaleUnit);
        EXPECT_EQ(bar, TitleBar::forText(260 * whole, fontLineHeight(whole * kScaleUnit), whole)) << whole;
        EXPECT_EQ(bar.height, whole * points) << "the bar's line is measured at the scale " << whole;
    }
    struct Case {
        int scale, content, height, drawnAt;
    };
    const std::vector<Case> cases{
        {180, pixelEdge(456, 180), pixelEdge(456 + points, 180) - pixelEdge(456, 180), 1},
        {150, pixelEdge(25, 150), pixelEdge(25 + points, 150) - pixelEdge(25, 150), 1},
        {315, pixelEdge(100, 315), pixelEdge(100 + points, 315) - pixelEdge(100, 315), 2},
    };
    for (const Case& c : cases) {
        const TitleBar bar = TitleBar::atScale(300, c.content, c.scale);
        EXPECT_EQ(bar.height, c.height) << c.scale;
        EXPECT_EQ(bar.scale, c.drawnAt) << c.scale;
        EXPECT_EQ(bar.width, 300) << c.scale;
    }
}

TEST_F(TitleBarPixels, GreyStripWithRaisedBevel) {
    const Canvas bar = drawn("", false);
    const int right = bar.width - 1, bottom = bar.height - 1;
    EXPECT_EQ(bar.at(0, 0), palette::shine);
    EXPECT_EQ(bar.at(right / 2, 0), palette::shine);
    EXPECT_EQ(bar.at(0, bottom / 2), palette::shine);
    EXPECT_EQ(bar.at(right, bottom), palette::shadow);
    EXPECT_EQ(bar.at(right / 2, bottom), palette::shadow);
    EXPECT_EQ(bar.at(right, bottom / 2), palette::shadow);
    EXPECT_EQ(bar.at(right / 2, bottom / 2), palette::background);
    for (uint32_t p : bar.pixels) EXPECT_NE(p, 0xff123456u) << "a pixel was left undrawn";
}

TEST_F(TitleBarPixels, TitleShowsLeftOfTheGadgetAndNeverOverIt) {
    const Rect g = layout.closeGadget();
    const Rect textArea{1, 1, g.x - 1, layout.height - 2};
    EXPECT_EQ(ink(drawn("", false), textArea), 0);
    EXPECT_GT(ink(drawn("Pellmark", false), textArea), 20);
    const Canvas plain = drawn("", false);
    const Canvas crowded = drawn(std::string(200, 'W'), false);
    for (int y = 0; y < layout.height; ++y)
        for (int x = g.x - 2; x < layout.width; ++x)
            ASSERT_EQ(crowded.at(x, y), plain.at(x, y))
                << "a long title reached the gadget at " << x << "," << y;
}

TEST_F(TitleBarPixels, GadgetHasAnXAndLooksPressedWhilePressed) {
    const Rect g = layout.closeGadget();
    const Canvas up = drawn("About", false), down = drawn("About", true);
    EXPECT_EQ(up.at(g.x, g.y), palette::shine);
    EXPECT_EQ(up.at(g.x + g.w - 1, g.y + g.h - 1), palette::shadow);
    EXPECT_EQ(down.at(g.x, g.y), palette::shadow);
    EXPECT_EQ(down.at(g.x + g.w - 1, g.y + g.h - 1), palette::shine);
    EXPECT_EQ(up.at(g.x + g.w / 2, g.y + g.h / 2), palette::text) << "no X at the gadget's middle";
    EXPECT_EQ(down.at(g.x + g.w / 2, g.y + g.h / 2), palette::text);
    EXPECT_EQ(down.at(g.x + 2, g.y + g.h / 2), palette::pressedFill);
}

// At scale 2 the bar is twice as tall, its edges two pixels wide, its title rendered at twice the
// size rather than enlarged.
TEST_F(TitleBarPixels, AtScaleTwoEverythingIsTwiceAsLarge) {
    const TitleBar one = layout;
    const Canvas small = drawn("Pellmark", false);
    layout = TitleBar::forText(2 * one.width, fontLineHeight(2 * kScaleUnit), 2);
    const Canvas large = drawn("Pellmark", false);
    EXPECT_EQ(layout.height, 2 * one.height);
    EXPECT_EQ(large.at(1, 1), palette::shine);
    EXPECT_EQ(large.at(large.width - 2, large.height - 2), palette::shadow);
    EXPECT_EQ(large.at(large.width / 2, 2), palette::background);
    EXPECT_NEAR(inkRows(large), 2 * inkRows(small), 3);
    const Rect g = layout.closeGadget(), g1 = one.closeGadget();
    EXPECT_EQ(g.w, 2 * g1.w);
    EXPECT_EQ(large.at(g.x + g.w / 2, g.y + g.h / 2), palette::text) << "no X at the gadget's middle";
}

}  // namespace

namespace {

// The press that both the Wayland and the page back ends follow on a window with our bar.
TEST(TitleBarPress, TheCloseGadgetLightsWhileThePressIsOverItAndClosesOnlyThere) {
    using Owner = BarPress::Owner;
    const Rect gadget = kBar.closeGadget();
    const int gx = gadget.x + 2, gy = gadget.y + 2;
    struct Move {
        int x, y;
    };
    struct Case {
        std::string name;
        int x, y, button;
        Owner owner;
        std::vector<Move> moves;
        std::vector<bool> looks;  // the gadget's looks as they change
        bool closes;
    };
    const std::vector<Case> cases{
        {"left on the gadget, let go there", gx, gy, 1, Owner::Close, {{gx + 1, gy}}, {}, true},
        {"left on the gadget, let go beside it", gx, gy, 1, Owner::Close, {{10, 5}}, {false}, false},
        {"off the gadget and back",
         gx,
         gy,
         1,
         Owner::Close,
         {{10, 5}, {20, 5}, {gx, gy}},
         {false, true},
         true},
        {"off into the content", gx, gy, 1, Owner::Close, {{gx, 500}}, {false}, false},
        {"right button on the gadget is the bar's", gx, gy, 3, Owner::Bar, {{10, 5}, {gx, gy}}, {}, false},
        {"left on the bar", 10, 5, 1, Owner::Bar, {{gx, gy}}, {}, false},
        {"on the content", 10, 50, 1, Owner::Content, {{gx, gy}}, {}, false},
    };
    for (const Case& c : cases) {
        BarPress press;
        EXPECT_EQ(press.begin(kBar, c.x, c.y, c.button), c.owner) << c.name;
        std::vector<bool> looks;
        for (const Move& m : c.moves)
            if (std::optional<bool> lit = press.follow(kBar, m.x, m.y)) looks.push_back(*lit);
        EXPECT_EQ(looks, c.looks) << c.name;
        EXPECT_EQ(press.releaseClose(), c.closes) << c.name;
        EXPECT_FALSE(press.end()) << c.name << ": the gadget stays lit after the release";
        EXPECT_EQ(press.owner(), Owner::None) << c.name;
    }
}

TEST(TitleBarPress, APressTakenAwayWhileTheGadgetIsLitSaysToRaiseIt) {
    BarPress press;
    const Rect gadget = kBar.closeGadget();
    press.begin(kBar, gadget.x + 1, gadget.y + 1, 1);
    EXPECT_TRUE(press.end());
    EXPECT_FALSE(press.releaseClose()) << "a press that ended closes nothing";
}

}  // namespace
