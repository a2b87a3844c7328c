// Reading the toolkit's object tree as AT-SPI nodes.
#include "platform/a11y/accessible_tree.h"

#include "platform/toolkit/bitmap.h"
#include "platform/toolkit/button.h"
#include "platform/toolkit/layout.h"
#include "platform/toolkit/window.h"

#include <algorithm>
#include <cstdlib>

namespace a11y {

namespace {

// A null node is the application, and dynamic_cast turns null into null, so both helpers accept
// any node and answer null for whatever is not of their type.
WindowObject* asFrame(Node node) { return dynamic_cast<WindowObject*>(node); }
const Button* asButton(Node node) { return dynamic_cast<const Button*>(node); }

template <typename T>
int indexOf(const std::vector<T>& list, Node node) {
    auto at = std::find(list.begin(), list.end(), node);
    return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

}  // namespace

bool isApplication(Node node) { return node == nullptr; }

bool isFrame(Node node) { return asFrame(node) != nullptr; }

bool frameOpen(Node frame) {
    WindowObject* window = asFrame(frame);
    return window && window->openWindow();
}

// The application's children are its open windows only, a window has at most its root gadget, and
// a layout group has its own children in their stored order. Everything else, buttons included, is
// a leaf.
std::vector<Node> childrenOf(Node node) {
    std::vector<Node> children;
    if (isApplication(node)) {
        for (WindowObject* window : allWindowObjects())
            if (window->openWindow()) children.push_back(window);
    } else if (WindowObject* window = asFrame(node)) {
        if (window->root) children.push_back(window->root);
    } else if (auto* group = dynamic_cast<LayoutGroup*>(node)) {
        children.assign(group->children.begin(), group->children.end());
    }
    return children;
}

// Null here doubles as the application node, so a node that is no gadget lands directly under the
// application. A gadget without a parent gadget answers with its owner instead.
Node parentOf(Node node) {
    Gadget* gadget = asGadget(node);
    if (!gadget) return nullptr;
    if (gadget->parent) return gadget->parent;
    return gadget->owner;
}

int indexInParent(Node node) {
    if (isApplication(node)) return -1;
    // A closed window gets -1, because childrenOf leaves it out of the application's list.
    return indexOf(childrenOf(parentOf(node)), node);
}

uint32_t roleOf(Node node) {
    if (isApplication(node)) return RoleApplication;
    if (WindowObject* window = asFrame(node)) return window->dialog() ? RoleDialog : RoleFrame;
    if (const Button* button = asButton(node)) return button->readOnly ? RoleLabel : RolePushButton;
    return RoleFiller;
}

std::string roleName(uint32_t role) {
    switch (role) {
    case RoleApplication: return "application";
    case RoleFrame: return "frame";
    case RoleDialog: return "dialog";
    case RoleLabel: return "label";
    case RolePushButton: return "push button";
    default: return "filler";
    }
}

namespace {

// Shows a picture the program named, and no text.
bool namedByPicture(const Button* button) {
    return button && button->text.empty() && button->hasImage && !spokenNameOf(button->image).empty();
}

// The read-only buttons with a text that a dialog holds, in order: its text.
void textLabels(Node node, std::vector<Node>& found) {
    // A button ends the descent whether or not it is collected; only other nodes are searched
    // further, depth first, which fixes the order of the joined description.
    if (const Button* button = asButton(node)) {
        if (button->readOnly && !button->text.empty()) found.push_back(node);
        return;
    }
    for (Node child : childrenOf(node)) textLabels(child, found);
}

bool isDialog(Node node) {
    WindowObject* window = asFrame(node);
    return window && window->dialog();
}

}  // namespace

std::string nameOf(Node node) {
    if (isApplication(node)) return kApplicationName;
    if (WindowObject* window = asFrame(node)) return window->title;
    if (const Button* button = asButton(node))
        return namedByPicture(button) ? spokenNameOf(button->image) : button->spokenName();
    return "";
}

// When nameOf has used the picture's name, the button's own spokenText is given here so that it is
// not lost. Other buttons get an empty description.
std::string descriptionOf(Node node) {
    if (const Button* button = asButton(node)) return namedByPicture(button) ? button->spokenText : "";
    if (!isDialog(node)) return "";
    std::vector<Node> labels;
    textLabels(node, labels);
    std::string text;
    for (Node label : labels) {
        if (!text.empty()) text += ' ';
        // The cast cannot give null, since textLabels collects nothing but buttons.
        text += asButton(label)->text;
    }
    return text;
}

std::vector<std::pair<uint32_t, std::vector<Node>>> relationsOf(Node node) {
    if (isDialog(node)) {
        std::vector<Node> labels;
        textLabels(node, labels);
        if (labels.empty()) return {};
        return {{RelationDescribedBy, labels}};
    }
    const Button* button = asButton(node);
    // The same test as in textLabels, so a label points back at its dialog under the condition by
    // which the dialog lists it.
    if (!button || !button->readOnly || button->text.empty()) return {};
    Node frame = frameOf(node);
    if (!isDialog(frame)) return {};
    return {{RelationDescriptionFor, {frame}}};
}

// Null for the application and for a gadget that is in no window; frameOpen then answers false for
// it.
Node frameOf(Node node) {
    if (isApplication(node)) return nullptr;
    if (asFrame(node)) return node;
    const Gadget* gadget = asGadget(node);
    return gadget ? gadget->window() : nullptr;
}

uint64_t statesOf(Node node, Node activeFrame, Node focused) {
    // State values are bit positions, and the 64-bit one keeps shifts of 32 and more defined.
    auto bit = [](State s) { return uint64_t{1} << s; };
    if (isApplication(node)) return 0;
    uint64_t states = 0;
    if (frameOpen(frameOf(node))) states |= bit(StateShowing) | bit(StateVisible);
    const Button* button = asButton(node);
    // Nodes that are not buttons have no disabled flag and count as enabled.
    if (!button || !button->disabled) states |= bit(StateEnabled) | bit(StateSensitive);
    if (asFrame(node) && node == activeFrame && frameOpen(node)) states |= bit(StateActive);
    if (clickable(node) || isDialog(node)) states |= bit(StateFocusable);
    // Focus is reported only on nodes that are also focusable, whatever the caller passes as
    // focused.
    if ((clickable(node) || isDialog(node)) && node == focused) states |= bit(StateFocused);
    return states;
}

bool clickable(Node node) {
    const Button* button = asButton(node);
    return button && !button->readOnly;
}

Rect boxInWindow(Node node) {
    if (WindowObject* window = asFrame(node)) {
        const Canvas& pixels = window->pixels();
        return Rect{0, 0, pixels.width, pixels.height};
    }
    const Gadget* gadget = asGadget(node);
    WindowObject* window = gadget ? gadget->window() : nullptr;
    if (!window) return Rect{};
    // The frame's size above is taken directly from its canvas, whereas a gadget's box has to go
    // through the window's scale first.
    return scaled(gadget->box, window->scale());
}

// A node gets its number when first asked for and keeps it until forget. Both maps must change
// together, as each is the inverse of the other. Number 0 could not be looked up again, because
// nodeAt refuses a leading zero.
std::string Paths::pathOf(Node node) {
    if (isApplication(node)) return kRoot;
    auto known = numbers.find(node);
    uint32_t number = 0;
    if (known != numbers.end()) {
        number = known->second;
    } else {
        number = next++;
        numbers.emplace(node, number);
        nodes.emplace(number, node);
    }
    return kPrefix + std::to_string(number);
}

// The result is separate from the node because null is a valid answer, the application. On false,
// *node is left untouched.
bool Paths::nodeAt(const std::string& path, Node* node) const {
    if (path == kRoot) {
        *node = nullptr;
        return true;
    }
    const std::string prefix = kPrefix;
    if (path.compare(0, prefix.size(), prefix) != 0) return false;
    // One spelling per node: the number as pathOf writes it, with no sign, no leading zero and
    // nothing that wraps.
    const std::string digits = path.substr(prefix.size());
    // Ten digits are enough for 4294967295, the largest 32-bit number, and no ten-digit value can
    // overflow the 64-bit sum.
    if (digits.empty() || digits.size() > 10 || digits[0] == '0') return false;
    uint64_t number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    // Without this check the cast below would wrap, and 4294967297 would find node 1.
    if (number > UINT32_MAX) return false;
    auto found = nodes.find(static_cast<uint32_t>(number));
    if (found == nodes.end()) return false;
    *node = found->second;
    return true;
}

// Needed before a node is destroyed: the maps hold bare pointers, so nodeAt would hand out a
// dangling one, and a new object at the same address would inherit the old path. A forgotten node
// that is asked for again gets a fresh number.
void Paths::forget(Node node) {
    auto known = numbers.find(node);
    if (known == numbers.end()) return;
    nodes.erase(known->second);
    numbers.erase(known);
}

}  // namespace a11y
