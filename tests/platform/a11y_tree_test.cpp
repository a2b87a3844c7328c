// The toolkit's tree as a screen reader sees it: names, roles, the application's frames, places
// in parents, boxes, object paths, and what the tree's watcher hears.
#include "toolkit_fixture.h"

#include "platform/a11y/accessible_tree.h"
#include "platform/toolkit/layout.h"
#include "platform/toolkit/tree_watch.h"
#include "platform/toolkit/window.h"

#include <string>
#include <vector>

namespace toolkit_test {
namespace {

using namespace a11y;

// The fixture adds one helper for pictures. In the tests a null node stands for the application
// itself, the parent of the open windows.
class AccessibleTree : public ToolkitTest {
protected:
    // The picture carries its own spoken name, and a button that shows it takes its name from
    // there. Passing "" gives a picture without a name, which is a different case from a button
    // with no picture.
    Object* namedPicture(const char* name) {
        Object* image = picture(8, 8);
        SetAttrs(image, {{BITMAP_SpokenName, name}});
        return image;
    }
};

// A null text, spokenText or pictureName leaves that attribute unset.
struct NameCase {
    const char* name;
    const char* text;
    const char* spokenText;
    const char* pictureName;  // null: no picture
    const char* expected;
    const char* description;
};

// A cell is one word in a screen reader's review (its mark), its place in the description; the
// side column's buttons and labels keep their texts.
TEST_F(AccessibleTree, APictureButtonSaysItsPictureAndOthersTheirText) {
    // Shown text and picture name are joined by one space, "Turn:" and "X" giving "Turn: X", and
    // an empty picture name leaves no trailing space. Spoken text becomes the name only when
    // neither of the others gives one. Beside a picture's name it becomes the description, and
    // beside shown text it is dropped.
    const NameCase cases[] = {
        {"cell", nullptr, "Row 3, column 7", "empty", "empty", "Row 3, column 7"},
        {"turn indicator", "Turn:", nullptr, "X", "Turn: X", ""},
        {"text only", "New Game", nullptr, nullptr, "New Game", ""},
        {"picture only", nullptr, nullptr, "O", "O", ""},
        {"unnamed picture", "Turn:", nullptr, "", "Turn:", ""},
        {"unnamed picture, spoken text", nullptr, "Row 1, column 1", "", "Row 1, column 1", ""},
        {"shown text wins", "Reset Stats", "unused", nullptr, "Reset Stats", ""},
        {"nothing", nullptr, nullptr, nullptr, "", ""},
    };
    for (const NameCase& c : cases) {
        // Each row needs a new button, because an attribute left over from the row before would
        // hide what happens when it is unset.
        Object* b = keep(button({}));
        if (c.text) SetAttrs(b, {{GA_Text, c.text}});
        if (c.spokenText) SetAttrs(b, {{GA_SpokenText, c.spokenText}});
        if (c.pictureName) SetAttrs(b, {{GA_Image, namedPicture(c.pictureName)}});
        EXPECT_EQ(nameOf(b), c.expected) << c.name;
        EXPECT_EQ(descriptionOf(b), c.description) << c.name;
    }
}

// All callbacks write to one list, so a test checks the order between different kinds of news as
// well as their content. Names are read inside the callback and so show the tree's state at that
// moment.
struct Heard : TreeWatcher {
    std::vector<std::string> news;
    void windowOpened(WindowObject* w) override {
        news.push_back("opened " + nameOf(static_cast<Object*>(w)));
    }
    void windowClosing(WindowObject* w) override {
        news.push_back("closing " + nameOf(static_cast<Object*>(w)));
    }
    void gadgetChanged(Gadget* g) override { news.push_back("changed " + nameOf(static_cast<Object*>(g))); }
    void childAdded(LayoutGroup*, Gadget* child) override {
        news.push_back("added " + nameOf(static_cast<Object*>(child)));
    }
    // A child being removed is already being destroyed: only its identity is left.
    void childRemoved(LayoutGroup*, Gadget* child, int index) override {
        // The pointer is stored for comparison only. Asking for its name here would read an object
        // that is already being destroyed.
        removed.push_back(child);
        news.push_back("removed at " + std::to_string(index));
    }
    std::vector<Object*> removed;
    void objectGone(Object*) override { news.push_back("gone"); }
};

// The watcher is set for one test and taken away again, also when the test fails.
class Watching {
public:
    // Declare this after the watcher it points to: locals are destroyed in reverse order, so the
    // tree lets go of the watcher before it dies. Don't nest two of these, since the inner one
    // leaves no watcher set when it ends.
    explicit Watching(TreeWatcher* watcher) { setTreeWatcher(watcher); }
    ~Watching() { setTreeWatcher(nullptr); }
};

TEST_F(AccessibleTree, ACellsNameFollowsItsPictureAndTheWatcherHearsIt) {
    Object* empty = namedPicture("empty");
    Object* x = namedPicture("X");
    Object* cell = pictureButton(empty, 1);
    SetAttrs(cell, {{GA_SpokenText, "Row 1, column 1"}});
    Object* w = window(group(false, false, {cell}));
    Window* win = open(w);
    ASSERT_NE(win, nullptr);
    Heard heard;
    // Watching starts after the window is open, so the list holds only the two picture changes and
    // no "opened" entry.
    Watching watching(&heard);
    SetGadgetAttrs(cell, win, nullptr, {{GA_Image, x}});
    EXPECT_EQ(nameOf(cell), "X");
    SetGadgetAttrs(cell, win, nullptr, {{GA_Image, empty}});
    // Each change is heard once, and with the new name, so the picture is already in place when
    // the watcher is called.
    EXPECT_EQ(heard.news, (std::vector<std::string>{"changed X", "changed empty"}));
}

TEST_F(AccessibleTree, RolesAndTheOneAction) {
    Object* push = button({{GA_Text, "About"}});
    // The read-only attribute alone turns a button into a label, which has a role of its own and
    // takes no click.
    Object* label = button({{GA_Text, "Player X: 0"}, {GA_ReadOnly, 1}});
    Object* column = group(true, false, {push, label});
    Object* w = window(column);
    EXPECT_EQ(roleOf(nullptr), RoleApplication);
    EXPECT_EQ(roleOf(w), RoleFrame);
    EXPECT_EQ(roleOf(column), RoleFiller);
    EXPECT_EQ(roleOf(push), RolePushButton);
    EXPECT_EQ(roleOf(label), RoleLabel);
    EXPECT_EQ(roleName(RolePushButton), "push button");
    EXPECT_TRUE(clickable(push));
    // The cast is needed because a braced list must have one element type, and a bare nullptr has
    // its own.
    for (Object* other : {static_cast<Object*>(nullptr), w, column, label}) EXPECT_FALSE(clickable(other));
}

TEST_F(AccessibleTree, TheApplicationHoldsTheOpenWindowsAndEveryNodeFindsItsWayBack) {
    Object* first = window(group(true, false, {button({{GA_Text, "one"}}), button({{GA_Text, "two"}})}),
                           {{WA_Title, "First"}});
    Object* second = window(group(true, false, {button({{GA_Text, "three"}})}), {{WA_Title, "Second"}});
    Object* never = window(group(true, false, {}), {{WA_Title, "Never opened"}});
    ASSERT_NE(open(first), nullptr);
    // Only open windows are children of the application, listed in the order they were opened.
    EXPECT_EQ(childrenOf(nullptr), std::vector<Node>{first});
    ASSERT_NE(open(second), nullptr);
    EXPECT_EQ(childrenOf(nullptr), (std::vector<Node>{first, second}));
    // The first window is the frame; one opened while it is open belongs to it, a dialog.
    EXPECT_EQ(roleOf(first), RoleFrame);
    EXPECT_EQ(roleOf(second), RoleDialog);
    EXPECT_EQ(nameOf(second), "Second");
    EXPECT_FALSE(frameOpen(never));

    // Every node is its parent's child at its index.
    std::vector<Node> pending = childrenOf(nullptr);
    int visited = 0;
    while (!pending.empty()) {
        Node node = pending.back();
        pending.pop_back();
        ++visited;
        // For a window the parent is null, so this asks for the application's children, and the
        // same check covers every level.
        const std::vector<Node> siblings = childrenOf(parentOf(node));
        const int index = indexInParent(node);
        // This must stop the test, as a negative index would be used as a subscript on the next
        // line.
        ASSERT_GE(index, 0) << nameOf(node);
        EXPECT_EQ(siblings[index], node) << nameOf(node);
        for (Node child : childrenOf(node)) pending.push_back(child);
    }
    // The count shows that the walk reached the whole tree; a walk that found no nodes would pass
    // the checks in the loop.
    EXPECT_EQ(visited, 2 + 2 + 3);  // two frames, their groups, three buttons

    IDoMethod(first, WM_CLOSE);
    EXPECT_EQ(childrenOf(nullptr), std::vector<Node>{second});
    // A closed window keeps its children and can still be asked about them, but they no longer
    // count as showing.
    EXPECT_FALSE(statesOf(childrenOf(first)[0], nullptr) & (uint64_t{1} << StateShowing));
}

TEST_F(AccessibleTree, StatesSayShownEnabledAndActive) {
    Object* enabled = button({{GA_Text, "on"}});
    Object* disabled = button({{GA_Text, "off"}, {GA_Disabled, 1}});
    Object* w = window(group(true, false, {enabled, disabled}));
    ASSERT_NE(open(w), nullptr);
    // A State is a bit number, not a mask, so the set is shifted down by it and the lowest bit
    // kept.
    auto has = [](Node node, State state, Node active) { return (statesOf(node, active) >> state) & 1; };
    EXPECT_TRUE(has(enabled, StateShowing, w));
    EXPECT_TRUE(has(enabled, StateEnabled, w));
    EXPECT_FALSE(has(disabled, StateEnabled, w));
    EXPECT_FALSE(has(disabled, StateSensitive, w));
    EXPECT_TRUE(has(w, StateActive, w));
    // Being active depends on the window passed in as the active one, not on anything stored in
    // the window.
    EXPECT_FALSE(has(w, StateActive, nullptr));
    EXPECT_EQ(statesOf(nullptr, w), 0u);
    // Buttons that take clicks can hold a screen reader's attention; the clicked one has it.
    EXPECT_TRUE(has(enabled, StateFocusable, w));
    EXPECT_FALSE(has(enabled, StateFocused, w));
    EXPECT_TRUE((statesOf(enabled, w, enabled) >> StateFocused) & 1);
    // A window doesn't become focused even when it is passed as the clicked node.
    EXPECT_FALSE((statesOf(w, w, w) >> StateFocused) & 1);
}

TEST_F(AccessibleTree, BoxesAreInTheWindowsPixels) {
    testSetScale(2 * kScaleUnit);
    Object* cell = pictureButton(picture(32, 32), 1);
    Object* w = window(group(false, true, {button({{GA_Text, "left"}}), cell}));
    ASSERT_NE(open(w), nullptr);
    ASSERT_EQ(testWindowScale(w), 2 * kScaleUnit);
    const Rect points = testGadgetBox(cell);
    // The layout's box is in points and the reported one in pixels: at scale 2 the 32 by 32
    // picture gives 64 by 64, and its position doubles too.
    EXPECT_EQ(boxInWindow(cell), (Rect{points.x * 2, points.y * 2, 64, 64}));
    const Canvas shown = testWindowPixels(w);
    // The window's own box starts at 0, 0 because boxes are measured from the window, not from the
    // screen.
    EXPECT_EQ(boxInWindow(w), (Rect{0, 0, shown.width, shown.height}));
    EXPECT_EQ(boxInWindow(nullptr), Rect{});
    testSetScale(kScaleUnit);
}

TEST_F(AccessibleTree, PathsNameNodesUntilTheyAreForgotten) {
    Object* b = keep(button({{GA_Text, "b"}}));
    Object* c = keep(button({{GA_Text, "c"}}));
    Paths paths;
    const std::string pathB = paths.pathOf(b);
    EXPECT_EQ(paths.pathOf(b), pathB);
    EXPECT_NE(paths.pathOf(c), pathB);
    Node found = nullptr;
    ASSERT_TRUE(paths.nodeAt(pathB, &found));
    EXPECT_EQ(found, b);
    EXPECT_EQ(paths.pathOf(nullptr), Paths::kRoot);
    // Set to a real node first, so that the null found below must have been written by the lookup.
    found = b;
    // The root is found and yields null, so a caller has to tell success by the return value and
    // not by the node.
    ASSERT_TRUE(paths.nodeAt(Paths::kRoot, &found));
    EXPECT_EQ(found, nullptr);
    // The number must be present, be made of digits only and have been given out. A digit added to
    // a valid path names a different number, so it must not match by its beginning.
    for (const std::string& nothing :
         {pathB + "0", pathB + "x", std::string(Paths::kPrefix), std::string(Paths::kPrefix) + "-1",
          std::string("/org/a11y/atspi/other/1"), std::string("")})
        EXPECT_FALSE(paths.nodeAt(nothing, &found)) << nothing;
    paths.forget(b);
    EXPECT_FALSE(paths.nodeAt(pathB, &found));
    // An old path is not given out again, so someone still holding it can't reach a node by
    // mistake.
    EXPECT_NE(paths.pathOf(b), pathB);  // named again, under a new number
}

TEST_F(AccessibleTree, TheWatcherHearsWindowsAndChildrenComeAndGo) {
    Object* keepIt = button({{GA_Text, "stays"}});
    Object* replaced = button({{GA_Text, "Player O Wins!"}});
    Object* column = group(true, false, {keepIt, replaced});
    Object* w = window(column, {{WA_Title, "Game Completed"}});
    Heard heard;
    Watching watching(&heard);
    ASSERT_NE(open(w), nullptr);
    SetAttrs(column, {{LAYOUT_RemoveChild, replaced}});
    SetAttrs(column, {{LAYOUT_AddChild, button({{GA_Text, "Player X Wins!"}})}});
    IDoMethod(w, WM_CLOSE);
    // The removed button was second of two, hence index 1, and its destruction follows the
    // removal. The new button's change is heard before its addition, so a watcher may be told of a
    // gadget it doesn't know yet.
    EXPECT_EQ(heard.news, (std::vector<std::string>{"opened Game Completed", "removed at 1", "gone",
                                                    "changed Player X Wins!", "added Player X Wins!",
                                                    "closing Game Completed"}));
    // The button is gone by now, so the pointers are compared and never followed.
    EXPECT_EQ(heard.removed, std::vector<Object*>{replaced});
}

}  // namespace
}  // namespace toolkit_test
