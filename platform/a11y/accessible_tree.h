// The toolkit's objects as a screen reader sees them: the application, a frame per open window,
// the gadgets inside; their roles, names, states, places and object paths. No D-Bus here.
#pragma once

#include "platform/draw/rect.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Object;

namespace a11y {

// AT-SPI's numbers for the roles and states served.
enum Role : uint32_t {
    RoleDialog = 16,
    RoleFiller = 20,
    RoleFrame = 23,
    RoleLabel = 29,
    RolePushButton = 43,
    RoleApplication = 75,
};
// The relations served: a dialog's text describes the dialog.
enum Relation : uint32_t {
    RelationDescriptionFor = 17,
    RelationDescribedBy = 18,
};
enum State : uint32_t {
    StateActive = 1,
    StateEnabled = 8,
    StateFocusable = 11,
    StateFocused = 12,
    StateSensitive = 24,
    StateShowing = 25,
    StateVisible = 30,
};

// A node of the tree: null stands for the application, a window object for its frame, a gadget
// for itself.
using Node = Object*;

constexpr const char* kApplicationName = "pellmark";

std::vector<Node> childrenOf(Node node);
// Whether it stands for a window: a frame, or a dialog where the window belongs to another (a
// screen reader reads a dialog's text when it opens).
bool isFrame(Node node);
// The node that holds it; the application for a frame (and for the application itself).
Node parentOf(Node node);
bool isApplication(Node node);
// Its place among its parent's children; -1 when it has none.
int indexInParent(Node node);
uint32_t roleOf(Node node);
std::string roleName(uint32_t role);
// A button that shows a picture and no text (a cell) is named by its picture alone ("X"), so
// that a screen reader's review passes it in one word; what the program says of its place
// (GA_SpokenText) is its description. Other buttons are named by their text, or spoken text,
// then their picture ("Turn: X").
std::string nameOf(Node node);
// The place of such a button; for a dialog, its text, every line of it, in one; else empty.
std::string descriptionOf(Node node);
// The nodes related to it by each relation: a dialog is described by its text labels, each of
// them is a description for the dialog.
std::vector<std::pair<uint32_t, std::vector<Node>>> relationsOf(Node node);
// The state bits (bit n for state n) as AT-SPI sends them, in two 32-bit halves. The active
// frame is the one the server says is active (null when the program's windows have no keyboard
// focus); the focused node is the button last clicked, by the pointer or through its action, or
// a dialog that opened, which is then where a screen reader's attention is.
uint64_t statesOf(Node node, Node activeFrame, Node focused = nullptr);
// Whether it has the one action, a click.
bool clickable(Node node);
// Its box in the window's pixels; an empty box for the application.
Rect boxInWindow(Node node);
// The frame that holds it (itself for a frame); null for the application.
Node frameOf(Node node);
bool frameOpen(Node frame);

// Object paths for nodes: the application's is fixed, every other node gets a number the first
// time it is named and keeps it until it is forgotten.
class Paths {
public:
    static constexpr const char* kPrefix = "/org/a11y/atspi/accessible/";
    static constexpr const char* kRoot = "/org/a11y/atspi/accessible/root";

    std::string pathOf(Node node);
    // The node at the path; false when the path names none (never named, or gone).
    bool nodeAt(const std::string& path, Node* node) const;
    void forget(Node node);

private:
    std::map<Node, uint32_t> numbers;
    std::map<uint32_t, Node> nodes;
    uint32_t next = 1;
};

}  // namespace a11y
