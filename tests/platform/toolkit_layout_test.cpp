// Tests of layout groups and window sizes: spacing, minimum sizes, stretching, weights, alignment.
#include "toolkit_fixture.h"

#include <optional>
#include <vector>

namespace toolkit_test {
namespace {

struct Extent {
    int w = 0;
    int h = 0;
};

// An absent weight and a weight of 0 are different cases. With no weight the tag is left out and
// the child takes a share of spare space, while 0 pins it to its minimum along that axis.
struct ChildSpec {
    Extent picture;                   // the child is a plain picture button of this size
    std::optional<uint32_t> weightW;  // CHILD_WeightedWidth in its own list, when given
    std::optional<uint32_t> weightH;  // CHILD_WeightedHeight in its own list, when given
};

// The fields are filled by position in kCases, so their order must match every row there. The
// window size includes the outer spacing: a single 10x20 child gives 4+10+4 by 4+20+4, which is
// 18x28.
struct LayoutCase {
    // Also becomes the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    bool vertical;
    bool spaceOuter;
    std::vector<ChildSpec> children;
    // Shows only when no child may grow. With 30 spare pixels the row then starts at 4 for left,
    // 4+15=19 for centre and 4+30=34 for right.
    uint32_t alignment;
    // A request acts as a lower limit: asking for 50x10 where the children need 94x40 still gives
    // 94x40.
    int requestW;  // WA_Width, 0 = not given
    int requestH;  // WA_Height, 0 = not given
    Extent window;
    // In window coordinates and in the order of the children, one box for each.
    std::vector<Rect> boxes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase. Failures then show the case's name instead of its raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// The widest and the tallest picture belong to different children, so a row takes its height (32)
// from C while a column takes its width (40) from B.
const ChildSpec A{{10, 20}, {}, {}};
const ChildSpec B{{40, 8}, {}, {}};
const ChildSpec C{{32, 32}, {}, {}};
// Takes a copy, so the shared constants stay as they are. In a row 124 wide with B fixed, the 30
// spare pixels are split 15 and 15: A gets 25, B stays 40, C gets 47.
ChildSpec fixedW(ChildSpec c) {
    c.weightW = 0;
    return c;
}
// Counts only along a column. With A fixed and 20 spare pixels, B grows from 8 to 18 and C from 32
// to 42; in a row the same weight leaves width growth alone.
ChildSpec fixedH(ChildSpec c) {
    c.weightH = 0;
    return c;
}

// Outer spacing is 4 on every side, inner spacing 2 between neighbours.
const LayoutCase kCases[] = {
    {"HorizontalAtMinimum",
     false,
     true,
     {A, B, C},
     LALIGN_LEFT,
     0,
     0,
     {94, 40},
     {{4, 4, 10, 32}, {16, 4, 40, 32}, {58, 4, 32, 32}}},
    {"HorizontalWithoutOuterSpace",
     false,
     false,
     {A, B, C},
     LALIGN_LEFT,
     0,
     0,
     {86, 32},
     {{0, 0, 10, 32}, {12, 0, 40, 32}, {54, 0, 32, 32}}},
    {"VerticalAtMinimum",
     true,
     true,
     {A, B, C},
     LALIGN_LEFT,
     0,
     0,
     {48, 72},
     {{4, 4, 40, 20}, {4, 26, 40, 8}, {4, 36, 40, 32}}},
    {"SingleChild", false, true, {A}, LALIGN_LEFT, 0, 0, {18, 28}, {{4, 4, 10, 20}}},
    {"EmptyGroupIsItsSpacing", true, true, {}, LALIGN_LEFT, 0, 0, {8, 8}, {}},
    {"ExtraWidthSharedEqually",
     false,
     true,
     {A, B, C},
     LALIGN_LEFT,
     124,
     0,
     {124, 40},
     {{4, 4, 20, 32}, {26, 4, 50, 32}, {78, 4, 42, 32}}},
    {"OddExtraWidthLosesNoPixel",
     false,
     true,
     {A, B, C},
     LALIGN_LEFT,
     125,
     0,
     {125, 40},
     {{4, 4, 20, 32}, {26, 4, 50, 32}, {78, 4, 43, 32}}},
    {"WeightZeroKeepsMinimumWidth",
     false,
     true,
     {A, fixedW(B), C},
     LALIGN_LEFT,
     124,
     0,
     {124, 40},
     {{4, 4, 25, 32}, {31, 4, 40, 32}, {73, 4, 47, 32}}},
    {"HeightWeightDoesNotStopWidthGrowth",
     false,
     true,
     {A, fixedH(B), C},
     LALIGN_LEFT,
     124,
     0,
     {124, 40},
     {{4, 4, 20, 32}, {26, 4, 50, 32}, {78, 4, 42, 32}}},
    {"WeightZeroKeepsMinimumHeight",
     true,
     true,
     {fixedH(A), B, C},
     LALIGN_LEFT,
     0,
     92,
     {48, 92},
     {{4, 4, 40, 20}, {4, 26, 40, 18}, {4, 46, 40, 42}}},
    {"StretchedAcrossVertical",
     true,
     true,
     {A, B, C},
     LALIGN_LEFT,
     100,
     0,
     {100, 72},
     {{4, 4, 92, 20}, {4, 26, 92, 8}, {4, 36, 92, 32}}},
    {"StretchedAcrossHorizontal",
     false,
     true,
     {A, B, C},
     LALIGN_LEFT,
     0,
     60,
     {94, 60},
     {{4, 4, 10, 52}, {16, 4, 40, 52}, {58, 4, 32, 52}}},
    {"NoGrowingChildLeft",
     false,
     true,
     {fixedW(A), fixedW(B), fixedW(C)},
     LALIGN_LEFT,
     124,
     0,
     {124, 40},
     {{4, 4, 10, 32}, {16, 4, 40, 32}, {58, 4, 32, 32}}},
    {"NoGrowingChildCentred",
     false,
     true,
     {fixedW(A), fixedW(B), fixedW(C)},
     LALIGN_CENTER,
     124,
     0,
     {124, 40},
     {{19, 4, 10, 32}, {31, 4, 40, 32}, {73, 4, 32, 32}}},
    {"NoGrowingChildRight",
     false,
     true,
     {fixedW(A), fixedW(B), fixedW(C)},
     LALIGN_RIGHT,
     124,
     0,
     {124, 40},
     {{34, 4, 10, 32}, {46, 4, 40, 32}, {88, 4, 32, 32}}},
    {"RequestBelowMinimumIsIgnored",
     false,
     true,
     {A, B, C},
     LALIGN_LEFT,
     50,
     10,
     {94, 40},
     {{4, 4, 10, 32}, {16, 4, 40, 32}, {58, 4, 32, 32}}},
};

class LayoutBoxes : public ToolkitTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutBoxes, PlaceChildrenAndSizeTheWindow) {
    const LayoutCase& c = GetParam();
    std::vector<Object*> children;
    for (const ChildSpec& spec : c.children) {
        // Without a bevel the button's minimum is exactly its picture. The list is built here
        // because pictureButton() has no way to add the weights.
        std::vector<TagItem> tags{{BUTTON_BevelStyle, BVS_NONE},
                                  {GA_Image, picture(spec.picture.w, spec.picture.h)}};
        // Tests whether a weight was given, not its value, so a 0 is still passed on.
        if (spec.weightW) tags.emplace_back(CHILD_WeightedWidth, *spec.weightW);
        if (spec.weightH) tags.emplace_back(CHILD_WeightedHeight, *spec.weightH);
        children.push_back(NewObject(nullptr, "button.gadget", TagList(tags)));
        ASSERT_NE(children.back(), nullptr);
    }
    // The number of children varies by case and group() takes a fixed list, so the group starts
    // empty and the children are added in order afterwards.
    Object* root = group(c.vertical, c.spaceOuter, {}, {{LAYOUT_HorizAlignment, c.alignment}});
    for (Object* child : children) SetAttrs(root, {{LAYOUT_AddChild, child}});
    Object* w = window(root);
    // Set before opening, because the size is worked out when the window opens. A 0 sends no tag,
    // which leaves that side at its minimum.
    if (c.requestW) SetAttrs(w, {{WA_Width, c.requestW}});
    if (c.requestH) SetAttrs(w, {{WA_Height, c.requestH}});
    ASSERT_NE(open(w), nullptr);

    const Canvas shown = testWindowPixels(w);
    EXPECT_EQ(shown.width, c.window.w);
    EXPECT_EQ(shown.height, c.window.h);
    // The root's box covers the whole window; the outer spacing lies inside it.
    EXPECT_EQ(testGadgetBox(root), (Rect{0, 0, c.window.w, c.window.h}));
    // Must stop the test on a mismatch, since the loop below indexes both lists together.
    ASSERT_EQ(children.size(), c.boxes.size());
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(testGadgetBox(children[i]), c.boxes[i])
            << "child " << i << " is at " << describe(testGadgetBox(children[i]));
}

INSTANTIATE_TEST_SUITE_P(Toolkit, LayoutBoxes, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

using ToolkitLayout = ToolkitTest;

TEST_F(ToolkitLayout, NestedGroupsTakeTheirChildrensMinimum) {
    Object* a = pictureButton(picture(10, 20));
    Object* b = pictureButton(picture(40, 8));
    Object* c = pictureButton(picture(32, 32));
    Object* row = group(false, false, {a, b});
    Object* root = group(true, true, {row, c});
    Object* w = window(root);
    ASSERT_NE(open(w), nullptr);

    // The row needs 10+2+40=52 by 20, so the root is 4+52+4=60 wide and 4+20+2+32+4=62 high.
    EXPECT_EQ(testGadgetBox(root), (Rect{0, 0, 60, 62}));
    EXPECT_EQ(testGadgetBox(row), (Rect{4, 4, 52, 20}));
    EXPECT_EQ(testGadgetBox(a), (Rect{4, 4, 10, 20}));
    EXPECT_EQ(testGadgetBox(b), (Rect{16, 4, 40, 20}));
    // Stretched from 32 to the row's width of 52.
    EXPECT_EQ(testGadgetBox(c), (Rect{4, 26, 52, 32}));
}

// A text button is as wide as its text plus its bevel's padding; across the axis it is stretched.
TEST_F(ToolkitLayout, TextButtonsAreSizedByTheirText) {
    Object* shortText = button({{GA_Text, "Go"}});
    Object* longText = button({{GA_Text, "Quit Program"}});
    Object* below = button({{GA_Text, "Go"}});
    Object* row = group(false, false, {shortText, longText});
    // Neither group has outer spacing, so the widths below differ only by the row's inner gap of
    // 2.
    Object* w = window(group(true, false, {row, below}));
    ASSERT_NE(open(w), nullptr);
    const Rect s = testGadgetBox(shortText);
    const Rect l = testGadgetBox(longText);
    EXPECT_GT(s.w, 0);
    EXPECT_GT(s.h, 0);
    EXPECT_GT(l.w, s.w);
    EXPECT_EQ(l.h, s.h);
    // Holds the same text as the first button, yet the column stretches it to the full width of
    // the row.
    EXPECT_EQ(testGadgetBox(below).w, s.w + 2 + l.w);
}

// A closed window is laid out afresh when it opens again, with the children and size it has then.
TEST_F(ToolkitLayout, ChangesToAClosedWindowShowWhenItOpensAgain) {
    Object* a = pictureButton(picture(10, 20));
    Object* root = group(false, true, {a});
    Object* w = window(root);
    ASSERT_NE(open(w), nullptr);
    EXPECT_EQ(testWindowPixels(w).width, 18);
    IDoMethod(w, WM_CLOSE);

    Object* b = pictureButton(picture(40, 8));
    SetAttrs(root, {{LAYOUT_AddChild, b}});
    // More than the 28 the children need, so the new height comes from this request and the new
    // width, 4+10+2+40+4=60, from the added child.
    SetAttrs(w, {{WA_Height, 50}});
    ASSERT_NE(open(w), nullptr);
    const Canvas shown = testWindowPixels(w);
    EXPECT_EQ(shown.width, 60);
    EXPECT_EQ(shown.height, 50);
    // The row fills the height left inside the outer spacing, 50-8=42.
    EXPECT_EQ(testGadgetBox(b), (Rect{16, 4, 40, 42}));
}

}  // namespace
}  // namespace toolkit_test
