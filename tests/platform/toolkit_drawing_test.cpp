// Tests of what windows show: pictures, outlines, redraws of one gadget, re-layout and expose.
#include "toolkit_fixture.h"

#include "platform/draw/draw.h"
#include "platform/toolkit/window.h"

namespace toolkit_test {
namespace {

// Opens windows built from gadgets, takes copies of the pixels on display before and after a
// change, and compares them; an empty differing area means equal pictures. The tests turn on one
// distinction: an attribute set without the gadget's own open window is only stored, while one set
// with it is drawn at once, inside the gadget's box or, if the content has outgrown that, by
// laying the whole window out again. An expose brings stored changes to the display. The helpers
// here add comparisons to those of the shared fixture.
class ToolkitDrawing : public ToolkitTest {
protected:
    // What the display shows is exactly what the window drew.
    static void expectShownAsDrawn(Object* w) {
        const Canvas shown = testWindowPixels(w);
        // The window's own canvas, read directly and not through the display. The cast is not
        // checked, so w has to be a window object.
        const Canvas& drawn = dynamic_cast<WindowObject*>(w)->pixels();
        EXPECT_EQ(differingArea(shown, drawn), Rect{}) << "display and drawing disagree";
    }
    // Where a picture button shows its picture: centred in its box.
    static Rect pictureArea(Object* cell, Object* image) {
        // A box can be larger than its picture, so comparing the whole box would also compare the
        // background around it. Odd room leaves the extra pixel at the right and bottom.
        const Rect box = testGadgetBox(cell);
        const Canvas* p = testPicture(image);
        return {box.x + (box.w - p->width) / 2, box.y + (box.h - p->height) / 2, p->width, p->height};
    }
    // The exposed area is far larger than the test windows, so no test has to know its window's
    // size.
    static void expose(Object* w) { testExpose(w, {0, 0, 10000, 10000}); }
    static void expectBackgroundOutside(const Canvas& shown, Rect box) {
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x)
                if (!box.contains(x, y)) {
                    // Stops at the first wrong pixel instead of reporting thousands. It leaves
                    // only this helper; the calling test goes on.
                    ASSERT_EQ(shown.at(x, y), palette::background) << x << "," << y;
                }
    }
};

TEST_F(ToolkitDrawing, APictureButtonShowsExactlyThePicture) {
    Object* image = picture(12, 9);
    Object* cell = pictureButton(image, 1);
    Object* w = window(group(false, true, {cell}));
    ASSERT_NE(open(w), nullptr);
    const Canvas shown = testWindowPixels(w);
    // The window leaves 4 pixels around its content, and the button adds no frame: its box is
    // exactly the picture's 12 x 9.
    ASSERT_EQ(testGadgetBox(cell), (Rect{4, 4, 12, 9}));
    EXPECT_EQ(differingArea(crop(shown, testGadgetBox(cell)), *testPicture(image)), Rect{});
    expectBackgroundOutside(shown, testGadgetBox(cell));
    expectShownAsDrawn(w);
}

TEST_F(ToolkitDrawing, TransparentPicturePixelsShowTheBackground) {
    gifwriter::Picture p = bandedPicture(6, 6);
    // Set before the file is written, so that the transparency has to come through the loading of
    // the GIF.
    p.transparentIndex = 1;
    const std::string file = writeGif("holes.gif", p);
    Object* image = keep(NewObject(BITMAP_GetClass(), nullptr, {{BITMAP_SourceFile, file.c_str()}}));
    ASSERT_NE(image, nullptr);
    Object* cell = pictureButton(image);
    Object* w = window(group(false, true, {cell}));
    ASSERT_NE(open(w), nullptr);
    const Canvas shown = crop(testWindowPixels(w), testGadgetBox(cell));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            // The index comes from the source picture, row by row at 6 per row, because the drawn
            // colours alone would not tell which pixels are meant to be transparent.
            const uint8_t index = p.pixels[static_cast<size_t>(y) * 6 + x];
            if (index == 1)
                EXPECT_EQ(shown.at(x, y), palette::background) << x << "," << y;
            else
                EXPECT_EQ(shown.at(x, y), testPicture(image)->at(x, y)) << x << "," << y;
        }
    forget(image);
    forget(w);
    // The window goes before the image, since the button inside it still refers to that image.
    DisposeObject(w);
    DisposeObject(image);
}

TEST_F(ToolkitDrawing, AButtonWithoutPictureShowsA32PixelOutline) {
    Object* cell = pictureButton(nullptr, 1);
    Object* w = window(group(false, true, {cell}));
    ASSERT_NE(open(w), nullptr);
    ASSERT_EQ(testGadgetBox(cell), (Rect{4, 4, 32, 32}));
    const Canvas shown = testWindowPixels(w);
    // 32 pixels of button and 4 on each side.
    EXPECT_EQ(shown.width, 40);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool edge = x == 0 || y == 0 || x == 31 || y == 31;
            ASSERT_EQ(shown.at(4 + x, 4 + y), edge ? palette::outline : palette::background) << x << "," << y;
        }
    expectBackgroundOutside(shown, testGadgetBox(cell));
    // It is still a button: it takes presses and reports releases.
    testClickGadget(cell);
    // The message holds the gadget's ID, here 1, in its low bits beside the kind.
    EXPECT_EQ(drain(w), std::vector<uint32_t>{WMHI_GADGETUP | 1});
}

TEST_F(ToolkitDrawing, SetGadgetAttrsWithTheOpenWindowRedrawsOnlyThatGadget) {
    Object* first = button({{GA_Text, "First label"}, {GA_ID, 1}});
    Object* second = button({{GA_Text, "Second"}, {GA_ID, 2}});
    Object* image = picture(10, 10);
    Object* other = picture(10, 10, 1);
    Object* cell = pictureButton(image, 3);
    Object* w = window(group(false, true, {first, second, cell}));
    Window* win = open(w);
    ASSERT_NE(win, nullptr);
    const Canvas before = testWindowPixels(w);

    // Stored only: nothing is drawn now, not even with another window passed.
    Object* elsewhere = window(group(false, false, {button({{GA_Text, "elsewhere"}})}));
    Window* elsewhereWin = open(elsewhere);
    ASSERT_NE(elsewhereWin, nullptr);
    const Canvas elsewhereBefore = testWindowPixels(elsewhere);
    SetAttrs(second, {{GA_Text, "Other"}});
    SetGadgetAttrs(second, nullptr, nullptr, {{GA_Text, "Third"}});
    SetGadgetAttrs(second, elsewhereWin, nullptr, {{GA_Text, "Fifth"}});
    // Each of the three calls replaces the stored text, and the last one holds although nothing
    // was drawn.
    EXPECT_EQ(testGadgetText(second), "Fifth");
    EXPECT_EQ(differingArea(before, testWindowPixels(w)), Rect{});
    EXPECT_EQ(differingArea(elsewhereBefore, testWindowPixels(elsewhere)), Rect{});

    // Drawn at once, and only inside the changed gadget: the second button still shows its
    // old text, which a redraw of the whole window would have replaced.
    SetGadgetAttrs(first, win, nullptr, {{GA_Text, "First"}});
    testSettle();
    const Canvas afterText = testWindowPixels(w);
    Rect changed = differingArea(before, afterText);
    EXPECT_FALSE(changed.empty());
    EXPECT_TRUE(inside(changed, testGadgetBox(first))) << describe(changed);

    // The new picture has the same size as the old one, so the box still fits and no new layout is
    // called for.
    SetGadgetAttrs(cell, win, nullptr, {{GA_Image, other}});
    testSettle();
    const Canvas afterImage = testWindowPixels(w);
    // Compared with the picture taken after the text change, so that only the change of image
    // counts.
    changed = differingArea(afterText, afterImage);
    EXPECT_TRUE(inside(changed, testGadgetBox(cell))) << describe(changed);
    EXPECT_EQ(differingArea(crop(afterImage, pictureArea(cell, other)), *testPicture(other)), Rect{});
    EXPECT_EQ(testGadgetImage(cell), other);
    expectShownAsDrawn(w);
}

// A change that no longer fits lays the window out again; it then looks exactly like a window
// built with that content from the start, and input follows the new layout.
TEST_F(ToolkitDrawing, AGadgetThatOutgrowsItsBoxLaysTheWindowOutAgain) {
    const char* longText = "Go a long, long way further";
    Object* small = picture(8, 8);
    Object* large = picture(24, 20);
    struct Built {
        Object* window;
        Object* text;
        Object* cell;
        Object* after;
    };
    // Used for both windows, so they differ only in how they came to their content: one changed
    // while open, the other built with it.
    auto build = [&](const char* text, Object* image) {
        Built b{};
        b.text = button({{GA_Text, text}, {GA_ID, 1}});
        b.cell = pictureButton(image, 2);
        b.after = button({{GA_Text, "Stop"}, {GA_ID, 3}});
        b.window = window(group(false, true, {b.text, b.cell, b.after}));
        return b;
    };
    const Built changed = build("Go", small);
    Window* win = open(changed.window);
    ASSERT_NE(win, nullptr);
    // Taken before the changes, as the third button has to move right when the text before it
    // grows.
    const Rect afterBox = testGadgetBox(changed.after);

    SetGadgetAttrs(changed.text, win, nullptr, {{GA_Text, longText}});
    EXPECT_GT(testGadgetBox(changed.after).x, afterBox.x);
    SetGadgetAttrs(changed.cell, win, nullptr, {{GA_Image, large}});
    const Built fresh = build(longText, large);
    ASSERT_NE(open(fresh.window), nullptr);

    EXPECT_EQ(testGadgetBox(changed.after), testGadgetBox(fresh.after));
    const Canvas shown = testWindowPixels(changed.window);
    const Canvas expected = testWindowPixels(fresh.window);
    EXPECT_EQ(shown.width, expected.width);
    EXPECT_EQ(shown.height, expected.height);
    EXPECT_EQ(differingArea(shown, expected), Rect{});
    expectShownAsDrawn(changed.window);
    // Clicks where the button now is. If input still went by the old boxes, its release would not
    // be reported as 3.
    testClickGadget(changed.after);
    EXPECT_EQ(drain(changed.window), std::vector<uint32_t>{WMHI_GADGETUP | 3});
}

TEST_F(ToolkitDrawing, ExposeRedrawsTheWholeWindowAsItNowIs) {
    Object* image = picture(10, 10);
    Object* other = picture(10, 10, 2);
    Object* cell = pictureButton(image);
    Object* label = button({{GA_Text, "Label"}, {GA_ReadOnly, 1}});
    Object* w = window(group(true, true, {label, cell}));
    ASSERT_NE(open(w), nullptr);
    // Passes no window, so the new picture is only stored, and the check that follows still finds
    // the old one on display.
    SetAttrs(cell, {{GA_Image, other}});
    EXPECT_EQ(differingArea(crop(testWindowPixels(w), pictureArea(cell, image)), *testPicture(image)),
              Rect{});
    // The exposed window is drawn from the gadgets' present state, not from pixels kept from
    // before, so this is where the stored picture appears.
    expose(w);
    const Canvas shown = testWindowPixels(w);
    EXPECT_EQ(differingArea(crop(shown, pictureArea(cell, other)), *testPicture(other)), Rect{});
    expectShownAsDrawn(w);
}

TEST_F(ToolkitDrawing, TheWindowTakesItsTitleAndKeepsItOnFrameRefresh) {
    Object* w = window(group(false, false, {button({{GA_Text, "x"}})}), {{WA_Title, "\"Pellmark\" v1.1"}});
    Window* win = open(w);
    ASSERT_NE(win, nullptr);
    RefreshWindowFrame(win);
    // A null window has to be accepted and change nothing: the title and the open state are
    // checked only after this call.
    RefreshWindowFrame(nullptr);
    EXPECT_EQ(testWindowTitle(w), "\"Pellmark\" v1.1");
    EXPECT_TRUE(testWindowOpen(w));
}

}  // namespace
}  // namespace toolkit_test
