// Tests of object life: creation from tag lists, planned failures, ownership, removal, disposal,
// copied text and bitmap images read from files.
#include "toolkit_fixture.h"

#include "platform/draw/gif_file.h"
#include "platform/system/progdir.h"
#include "platform/toolkit/bitmap.h"
#include "platform/toolkit/window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace toolkit_test {
namespace {

using ToolkitObjects = ToolkitTest;

// The tests drive the toolkit through its own calls (NewObject, SetAttrs, GetAttr, IDoMethod,
// DisposeObject) and read the outcome back through test hooks for children, text, boxes and
// pixels. Tree tests put gadgets in groups and a group in a window, then add, remove or dispose
// parts while pointers to the rest stay in use. Sizes are checked after the window opens, and a
// change to the tree shows in them once it is closed and opened again. Two parameterized suites
// run one body over a table, for planned creation failures and for bitmap files.
TEST_F(ToolkitObjects, TextIsCopiedAtTheCall) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "Player O: %d", 1);
    Object* label = button({{GA_Text, buffer}, {GA_ReadOnly, 1}});
    Object* w = window(group(false, true, {label}));
    // The buffer is written again while the label lives: had the label kept the pointer, it would
    // now read "Player X: 22".
    std::snprintf(buffer, sizeof buffer, "Player X: %d", 22);
    EXPECT_EQ(testGadgetText(label), "Player O: 1");

    Window* win = open(w);
    ASSERT_NE(win, nullptr);
    SetGadgetAttrs(label, win, nullptr, {{GA_Text, buffer}});
    // 31 letters and a terminator keep the buffer a valid string, so a label still pointing at it
    // would show Zs and fail the comparison instead of reading past the end.
    std::memset(buffer, 'Z', sizeof buffer - 1);
    buffer[sizeof buffer - 1] = '\0';
    EXPECT_EQ(testGadgetText(label), "Player X: 22");
    // A null text clears the label; it does not mean "leave as it is".
    SetAttrs(label, {{GA_Text, nullptr}});
    EXPECT_EQ(testGadgetText(label), "");
}

TEST_F(ToolkitObjects, AGroupOwnsItsChildrenInOrder) {
    Object* one = button({{GA_Text, "one"}});
    Object* two = button({{GA_Text, "two"}});
    Object* three = button({{GA_Text, "three"}});
    Object* g = keep(group(true, false, {one, two, three}));
    // Pointers are compared in order, so this checks both that the group holds the very objects
    // given and that it keeps the order of the list.
    EXPECT_EQ(testChildren(g), (std::vector<Object*>{one, two, three}));
}

// What must leave a group as it was: nothing to add, something that is no gadget, a child twice,
// a child of another group, the group itself, and a group's own ancestor.
TEST_F(ToolkitObjects, AddingWhatCannotJoinChangesNothing) {
    Object* one = button({{GA_Text, "one"}});
    Object* inner = group(false, false, {one});
    Object* g = keep(group(true, false, {inner}));
    Object* otherChild = button({{GA_Text, "other"}});
    Object* other = keep(group(true, false, {otherChild}));
    Object* image = picture(4, 4);

    // The cast gives the list one element type; a bare nullptr beside Object* pointers would not
    // compile in a range for. The children are tried one at a time, so a refused one cannot hide
    // behind another.
    for (Object* child : {static_cast<Object*>(nullptr), image, inner, otherChild, g})
        SetAttrs(g, {{LAYOUT_AddChild, child}});
    // g already holds inner, so accepting this would close a loop in the tree.
    SetAttrs(inner, {{LAYOUT_AddChild, g}});
    SetAttrs(inner, {{LAYOUT_AddChild, inner}});
    // A second entry for inner would show here as {inner, inner}.
    EXPECT_EQ(testChildren(g), std::vector<Object*>{inner});
    EXPECT_EQ(testChildren(inner), std::vector<Object*>{one});
    // The other group's child is refused, not moved: it is still where it was.
    EXPECT_EQ(testChildren(other), std::vector<Object*>{otherChild});

    // Operations on null objects do nothing and report nothing.
    EXPECT_EQ(SetAttrs(nullptr, {{LAYOUT_AddChild, one}}), 0u);
    EXPECT_EQ(SetGadgetAttrs(nullptr, nullptr, nullptr, {{GA_Text, "x"}}), 0u);
    EXPECT_EQ(IDoMethod(nullptr, WM_OPEN), 0u);
    EXPECT_EQ(IDoMethod(nullptr, WM_HANDLEINPUT), 0u);
    // 77 is a mark: a failed GetAttr must return 0 and also leave the caller's storage untouched.
    uint32_t storage = 77;
    EXPECT_EQ(GetAttr(WINDOW_SigMask, nullptr, &storage), 0u);
    EXPECT_EQ(storage, 77u);
    DisposeObject(nullptr);
}

// Under AddressSanitizer the removed child must be freed (no leak) and never touched again.
TEST_F(ToolkitObjects, RemoveChildTakesItOutAndDisposesIt) {
    // The three widths differ, so the window's width tells which child is missing.
    Object* one = pictureButton(picture(10, 10), 1);
    Object* two = pictureButton(picture(20, 10), 2);
    Object* three = pictureButton(picture(30, 10), 3);
    Object* root = group(false, true, {one, two, three});
    Object* w = window(root);
    ASSERT_NE(open(w), nullptr);
    // Here 8 is the margin of 4 on both sides and the last 4 is two gaps of 2 between three
    // children: 72 in all.
    EXPECT_EQ(testWindowPixels(w).width, 8 + 10 + 20 + 30 + 4);

    // The box is copied before the removal because the release below needs the position after the
    // button itself is gone.
    const Rect twoBox = testGadgetBox(two);
    testPress(w, twoBox.x + 1, twoBox.y + 1);  // pressed while it goes away
    SetAttrs(root, {{LAYOUT_RemoveChild, two}});
    EXPECT_EQ(testChildren(root), (std::vector<Object*>{one, three}));
    testRelease(w, twoBox.x + 1, twoBox.y + 1);
    // The release ends a press whose button no longer exists, so it must yield no message for the
    // program.
    EXPECT_EQ(input(w), WMHI_LASTMSG);

    // Not a child of this group, nothing at all: no change.
    Object* stranger = keep(button({{GA_Text, "stranger"}}));
    SetAttrs(root, {{LAYOUT_RemoveChild, stranger}});
    SetAttrs(root, {{LAYOUT_RemoveChild, nullptr}});
    EXPECT_EQ(testChildren(root), (std::vector<Object*>{one, three}));
    // Reading the text shows that asking the wrong group to remove a gadget did not dispose it.
    EXPECT_EQ(testGadgetText(stranger), "stranger");

    // The removal shows when the window opens again.
    IDoMethod(w, WM_CLOSE);
    ASSERT_NE(open(w), nullptr);
    // One child fewer also means one gap fewer, so the width falls from 72 to 50.
    EXPECT_EQ(testWindowPixels(w).width, 8 + 10 + 30 + 2);
    // The third button now follows the first: margin 4, width 10 and gap 2 put it at x 16, where
    // it stood at 38 before.
    EXPECT_EQ(testGadgetBox(three), (Rect{16, 4, 30, 10}));
}

// The same as the program's result label: remove the old label, make a new one, add it.
TEST_F(ToolkitObjects, ReplacingALabelLeavesOneChild) {
    Object* label = button({{GA_Text, "Player O Wins!"}, {GA_ReadOnly, 1}});
    Object* g = group(true, true, {label});
    // The layout already belongs to a window during the replacements, but that window opens only
    // after them.
    Object* w = window(g, {{WA_Width, 350}, {WA_Height, 1}});
    for (const char* text : {"Player X Wins!", "Player O Wins!", "Player X Wins!"}) {
        // The removal disposes the label, so the pointer is dead until the next line gives it a
        // new object.
        SetAttrs(g, {{LAYOUT_RemoveChild, label}});
        label = button({{GA_Text, text}, {GA_ReadOnly, 1}});
        SetAttrs(g, {{LAYOUT_AddChild, label}});
    }
    ASSERT_NE(open(w), nullptr);
    // This stops the test on a mismatch, so the text below is read only from a label the group
    // really holds.
    ASSERT_EQ(testChildren(g), std::vector<Object*>{label});
    EXPECT_EQ(testGadgetText(label), "Player X Wins!");
    EXPECT_EQ(testWindowPixels(w).width, 350);
}

// Disposal closes the window and frees the whole tree; AddressSanitizer reports any leak.
TEST_F(ToolkitObjects, DisposingAWindowClosesItAndFreesItsTree) {
    // The count is a baseline: the checks below compare with it and do not assume that no other
    // window object exists.
    const size_t before = allWindowObjects().size();
    Object* inner = group(false, false, {button({{GA_Text, "a"}, {GA_ID, 1}}), pictureButton(nullptr, 2)});
    // The window is not passed to keep(), because the test disposes it itself.
    Object* w = NewObject(
        WINDOW_GetClass(), nullptr,
        {{WA_Title, "disposed"}, {WINDOW_Layout, group(true, true, {inner, button({{GA_Text, "b"}})})}});
    ASSERT_NE(w, nullptr);
    ASSERT_NE(open(w), nullptr);
    // The click is left unhandled on purpose, so that the window still has a signal pending when
    // it is disposed.
    testClickGadget(testChildren(inner).at(0));
    // The mask is fetched now because the window cannot be asked once it is disposed.
    const uint32_t m = mask(w);
    EXPECT_NE(PendingSignals() & m, 0u);
    EXPECT_EQ(allWindowObjects().size(), before + 1);
    DisposeObject(w);
    EXPECT_EQ(allWindowObjects().size(), before);
    // A signal left set would wake the program for a window that no longer exists.
    EXPECT_EQ(PendingSignals() & m, 0u);

    // A closed window object and one that never had a layout dispose just as well.
    Object* closed = NewObject(WINDOW_GetClass(), nullptr, {{WINDOW_Layout, group(false, false, {})}});
    ASSERT_NE(closed, nullptr);
    DisposeObject(closed);
    Object* empty = NewObject(WINDOW_GetClass(), nullptr, {{WA_Title, "empty"}});
    ASSERT_NE(empty, nullptr);
    // A window without a layout can still open, so disposal is also tried on an open, empty one.
    ASSERT_NE(open(empty), nullptr);
    DisposeObject(empty);
    EXPECT_EQ(allWindowObjects().size(), before);
}

// Disposing a gadget that sits in a tree takes it out of that tree first: its group or window
// never refers to it again (AddressSanitizer reports any use after it is freed).
TEST_F(ToolkitObjects, DisposingAGadgetInATreeTakesItOut) {
    Object* one = button({{GA_Text, "one"}, {GA_ID, 1}});
    Object* two = button({{GA_Text, "two"}, {GA_ID, 2}});
    Object* root = group(false, true, {one, two});
    Object* w = window(root);
    ASSERT_NE(open(w), nullptr);
    // The position is taken while the button exists; the release and the later click reuse it.
    const Rect p = centre(one);
    testPress(w, p.x, p.y);
    // The gadget is disposed directly, in mid-press, without asking its group to remove it.
    DisposeObject(one);
    EXPECT_EQ(testChildren(root), std::vector<Object*>{two});
    testRelease(w, p.x, p.y);
    EXPECT_EQ(input(w), WMHI_LASTMSG);

    // This frees the window's own layout along with the button left in it; the window stays usable
    // but empty.
    DisposeObject(root);
    testClickAt(w, p.x, p.y);
    EXPECT_EQ(input(w), WMHI_LASTMSG);
    IDoMethod(w, WM_CLOSE);
    ASSERT_NE(open(w), nullptr);
    // With no layout left, the window opens one pixel wide.
    EXPECT_EQ(testWindowPixels(w).width, 1);
}

// A group is the layout of one window only; it cannot also join another group.
TEST_F(ToolkitObjects, AWindowsLayoutBelongsToThatWindow) {
    Object* root = group(false, false, {button({{GA_Text, "a"}})});
    Object* w = window(root);
    // The second window is still created, but it does not get root, which already belongs to the
    // first.
    Object* second = window(root);
    Object* g = keep(group(false, false, {}));
    SetAttrs(g, {{LAYOUT_AddChild, root}});
    EXPECT_TRUE(testChildren(g).empty());
    EXPECT_EQ(testWindowOf(root), w);
    ASSERT_NE(open(second), nullptr);
    // A width of 1 is that of a window without a layout, so the second window did not share root.
    EXPECT_EQ(testWindowPixels(second).width, 1);
}

// The n counts creations of that one class from 1; creations of other classes do not advance it.
struct FailCase {
    const char* className;
    int n;
};

// GoogleTest finds this by the argument's type and prints "window.class #2" instead of the raw
// bytes of the struct.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.className << " #" << c.n; }

class PlannedFailure : public ToolkitTest, public ::testing::WithParamInterface<FailCase> {
protected:
    // The button is asked for by public name and the rest by class pointer, so a failure planned
    // by name has to work for both ways. A name not listed falls through to a bitmap.
    Object* make(const std::string& className, const std::string& gif) {
        if (className == "button.gadget") return NewObject(nullptr, "button.gadget", {{GA_Text, "b"}});
        if (className == "gadgets/layout.gadget") return NewObject(LAYOUT_GetClass(), nullptr, {});
        if (className == "window.class") return NewObject(WINDOW_GetClass(), nullptr, {});
        return NewObject(BITMAP_GetClass(), nullptr, {{BITMAP_SourceFile, gif.c_str()}});
    }
};

TEST_P(PlannedFailure, OnlyTheNthCreationOfThatClassFails) {
    // The bitmap's file is a good one, so a null bitmap can only come from the planned failure.
    const std::string gif = writeGif("ok.gif", bandedPicture(3, 3));
    const char* classes[] = {"button.gadget", "gadgets/layout.gadget", "window.class", "images/bitmap.image"};
    testFailCreation(GetParam().className, GetParam().n);
    // Each round creates one object of each class, so the round number equals the creation number
    // within the class. Four rounds reach the highest planned n and show that earlier plans fail
    // once and not again.
    for (int round = 1; round <= 4; ++round) {
        for (const char* cls : classes) {
            Object* o = make(cls, gif);
            const bool shouldFail = round == GetParam().n && std::strcmp(cls, GetParam().className) == 0;
            EXPECT_EQ(o == nullptr, shouldFail) << cls << " creation " << round;
            // In the failing round this hands null to keep(), which has to accept it.
            keep(o);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Toolkit, PlannedFailure,
                         ::testing::Values(FailCase{"button.gadget", 1}, FailCase{"gadgets/layout.gadget", 3},
                                           FailCase{"window.class", 2}, FailCase{"images/bitmap.image", 4}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "gadgets/layout.gadget" with 3 becomes
                             // "gadgets_layout_gadget_3".
                             std::string name = info.param.className;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
                             return name + "_" + std::to_string(info.param.n);
                         });

TEST_F(ToolkitObjects, UnknownPublicClassesAndTagsAreHarmless) {
    EXPECT_EQ(NewObject(nullptr, "string.gadget", {{GA_Text, "x"}}), nullptr);
    EXPECT_EQ(NewObject(nullptr, nullptr, {}), nullptr);
    // The text stands between an unknown tag and one of another class, so a list that stopped at
    // the first unknown tag would lose it.
    Object* b = keep(button({{0x80001234u, 5}, {GA_Text, "still"}, {WINDOW_SigMask, 3}}));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(testGadgetText(b), "still");
    uint32_t storage = 0;
    EXPECT_EQ(GetAttr(WINDOW_SigMask, b, &storage), 0u);
}

// Bitmap images: the object exists only when its file gives a usable picture.
struct BitmapCase {
    const char* name;
    // A function rather than ready bytes, so a file is encoded when its case runs and not at
    // program start.
    std::vector<uint8_t> (*bytes)();
    bool loads;
};

void PrintTo(const BitmapCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> goodGif() { return gifwriter::encode(bandedPicture(7, 5)).bytes; }
// The cut comes four bytes after the imageData offset: the start of the file is intact and the
// picture's data ends early.
std::vector<uint8_t> truncatedGif() {
    auto encoded = gifwriter::encode(bandedPicture(40, 40));
    encoded.bytes.resize(encoded.imageData + 4);
    return encoded.bytes;
}
// One pixel past the limit; with largestGif exactly on it, the pair pins down the boundary.
std::vector<uint8_t> oversizedGif() {
    gifwriter::Picture p = bandedPicture(kMaxPictureSide + 1, 1);
    return gifwriter::encode(p).bytes;
}
std::vector<uint8_t> largestGif() { return gifwriter::encode(bandedPicture(kMaxPictureSide, 1)).bytes; }
std::vector<uint8_t> lyingHeaderGif() {
    auto encoded = gifwriter::encode(bandedPicture(8, 8));
    gifwriter::claimImageSize(encoded, 60000, 60000);
    return encoded.bytes;
}
// The text shares its first three letters with a real GIF, so checking those alone would let it
// through.
std::vector<uint8_t> notAGif() {
    const char text[] = "GIF? no, just text that happens to start like one";
    return {text, text + sizeof text};
}
std::vector<uint8_t> emptyFile() { return {}; }

const BitmapCase kBitmapCases[] = {
    {"Good", goodGif, true},
    {"LargestAllowed", largestGif, true},
    {"Truncated", truncatedGif, false},
    {"Oversized", oversizedGif, false},
    {"HeaderClaimsHugeImage", lyingHeaderGif, false},
    {"NotAGif", notAGif, false},
    {"Empty", emptyFile, false},
};

class BitmapFiles : public ToolkitTest, public ::testing::WithParamInterface<BitmapCase> {};

TEST_P(BitmapFiles, GiveAnObjectOnlyForAUsablePicture) {
    const std::string file = path("picture.gif");
    gifwriter::writeFile(file, GetParam().bytes());
    Object* image = keep(
        NewObject(BITMAP_GetClass(), nullptr, {{BITMAP_SourceFile, file.c_str()}, {BITMAP_Screen, nullptr}}));
    EXPECT_EQ(image != nullptr, GetParam().loads);
    // The cases that must fail have no object to look into.
    if (image) {
        EXPECT_NE(testPicture(image), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Toolkit, BitmapFiles, ::testing::ValuesIn(kBitmapCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolkitObjects, BitmapWithoutAUsableSourceIsRefused) {
    // The temporary string lives until the end of the whole expression, so its pointer is valid
    // throughout the call.
    EXPECT_EQ(NewObject(BITMAP_GetClass(), nullptr, {{BITMAP_SourceFile, path("missing.gif").c_str()}}),
              nullptr);
    EXPECT_EQ(NewObject(BITMAP_GetClass(), nullptr, {{BITMAP_SourceFile, path("").c_str()}}),
              nullptr);  // a folder
    // A null file name and, below, no file tag at all are separate cases with the same result.
    EXPECT_EQ(NewObject(BITMAP_GetClass(), nullptr, {{BITMAP_SourceFile, nullptr}}), nullptr);
    EXPECT_EQ(NewObject(BITMAP_GetClass(), nullptr, {}), nullptr);
    EXPECT_EQ(NewObject(BITMAP_GetClass(), nullptr, {{BITMAP_SourceFile, "progdir:no/such/file.gif"}}),
              nullptr);
}

TEST_F(ToolkitObjects, BitmapPixelsAreThePicturesColours) {
    Object* image = picture(3, 2);
    ASSERT_NE(image, nullptr);
    const Canvas* pixels = testPicture(image);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(pixels->width, 3);
    ASSERT_EQ(pixels->height, 2);
    // bandedPicture: index (x + 2y) % 4 over {203040, f01010, 10e030, 3030f0}.
    const uint32_t colours[] = {0xff204060, 0xfff01010, 0xff10e030, 0xff3030f0};
    // The indices are 0, 1, 2 in the first row and 2, 3, 0 in the second, so six pixels use all
    // four colours and swapped axes would show.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(pixels->at(x, y), colours[(x + 2 * y) % 4]) << x << "," << y;
}

// "progdir:" names the folder of the running program, whatever the current folder is.
TEST_F(ToolkitObjects, ProgdirIsTheProgramsFolder) {
    // The process number keeps test programs running at the same time out of each other's folder.
    const std::string sub = "pellmark_tk_progdir_" + std::to_string(::getpid());
    const fs::path folder = fs::path(programFolder()) / sub;
    fs::create_directories(folder);
    gifwriter::writeFile((folder / "1.gif").string(), gifwriter::encode(bandedPicture(5, 4)).bytes);
    const fs::path cwd = fs::current_path();
    // The current folder must differ from the program's, or the relative name below would find the
    // file too.
    fs::current_path(path(""));

    Object* lower = keep(
        NewObject(BITMAP_GetClass(), nullptr, {{BITMAP_SourceFile, ("progdir:" + sub + "/1.gif").c_str()}}));
    Object* upper = keep(
        NewObject(BITMAP_GetClass(), nullptr, {{BITMAP_SourceFile, ("PROGDIR:" + sub + "/1.gif").c_str()}}));
    Object* relative =
        keep(NewObject(BITMAP_GetClass(), nullptr, {{BITMAP_SourceFile, (sub + "/1.gif").c_str()}}));

    // The folder is restored and the files are deleted before the first ASSERT, since a failed one
    // leaves the test at once. The pictures are read after this, so they cannot depend on their
    // files.
    fs::current_path(cwd);
    fs::remove_all(folder);
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(upper, nullptr);
    EXPECT_EQ(relative, nullptr) << "found through the current folder, not the program's";
    EXPECT_EQ(testPicture(lower)->width, 5);
    EXPECT_EQ(resolveProgdir("progdir:gfx/0.gif"), programFolder() + "/gfx/0.gif");
    EXPECT_EQ(resolveProgdir("ProgDir:0.gif"), programFolder() + "/0.gif");
    EXPECT_EQ(resolveProgdir("gfx/0.gif"), "gfx/0.gif");
    // Shorter than the prefix, so it comes back unchanged, as does a name without the prefix.
    EXPECT_EQ(resolveProgdir("progdi"), "progdi");
}

}  // namespace
}  // namespace toolkit_test
