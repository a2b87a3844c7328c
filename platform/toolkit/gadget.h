// What every gadget shares: its box in the window, its parent, its size wishes and drawing.
#pragma once

#include "platform/draw/canvas.h"
#include "platform/toolkit/object.h"

struct LayoutGroup;
struct WindowObject;

struct Size {
    int w = 0;
    int h = 0;
};

struct Gadget : Object {
    Rect box;                       // where the last layout put it, in the window's points
    LayoutGroup* parent = nullptr;  // the group that holds it
    WindowObject* owner = nullptr;  // set on the root group of a window
    uint16_t id = 0;
    uint32_t weightWidth = 100;   // how much extra width it takes in a horizontal group
    uint32_t weightHeight = 100;  // how much extra height it takes in a vertical group

    ~Gadget() override;

    void setAttribute(const TagItem& tag, Window* window) override;
    bool getAttribute(Tag tag, uint32_t* storage) const override;

    virtual Size minimumSize() const = 0;
    virtual void layout(Rect area) { box = area; }
    // Draws the gadget over its box, at the canvas's scale; the clip is in the canvas's pixels.
    // The window has filled the background first.
    virtual void draw(Canvas& canvas, Rect clip) const = 0;
    // The innermost gadget under the point, or null.
    virtual Gadget* gadgetAt(int x, int y) { return box.contains(x, y) ? this : nullptr; }

    // Pointer input, in the window's points. A gadget that takes a left press at the point
    // answers true, and then hears of the pointer until the press ends.
    virtual bool pressAt(int x, int y) {
        (void)x;
        (void)y;
        return false;
    }
    // The pointer moved while the press lasts; true when the gadget looks different now.
    virtual bool pointerAt(int x, int y) {
        (void)x;
        (void)y;
        return false;
    }
    // The press ended with the pointer here; true when that makes it a click.
    virtual bool releaseAt(int x, int y) {
        (void)x;
        (void)y;
        return false;
    }
    // The press ends without a click: the pointer was taken away, or the window closes.
    virtual void cancelPress() {}
    // What a click does, whoever asks: the pointer's release or any other caller. True when the
    // program is to hear of it as a release of this gadget's id.
    virtual bool activate() { return false; }

    // The window whose tree holds this gadget, if any.
    WindowObject* window() const;
    // Asks the window to show a change of this gadget, when window is its open window.
    void changed(Window* window);
};

// The object as a gadget; null for null or an object of another kind (a picture, a window).
Gadget* asGadget(Object* object);
