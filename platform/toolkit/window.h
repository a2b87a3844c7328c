// The window class: a titled window around one layout tree, with its input queue and signal.
#pragma once

#include "platform/backend/display.h"
#include "platform/toolkit/gadget.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

// An open window, as WM_OPEN hands it out; valid until the window closes.
struct Window {
    WindowObject* object = nullptr;
    DisplayHandle display = 0;  // 0 once the display has destroyed it
};

struct WindowObject : Object {
    std::string title;
    std::string iconTitle;
    int minWidth = 0;
    int minHeight = 0;
    Gadget* root = nullptr;  // owned
    int signalBit = -1;

    WindowObject();
    ~WindowObject() override;

    void setAttribute(const TagItem& tag, Window* window) override;
    bool getAttribute(Tag tag, uint32_t* storage) const override;
    bool usable() const override { return signalBit >= 0; }
    uintptr_t doMethod(uint32_t methodId, void* argument) override;

    Window* open();
    void close();
    uint32_t nextInput(uint16_t* code);
    Window* openWindow() const { return window.get(); }
    // Opened as a dialog: it belongs to the window that was open before it.
    bool dialog() const { return openedAsDialog; }
    uint32_t signalMask() const { return signalBit >= 0 ? 1u << signalBit : 0; }

    // An event from the display, addressed to this window.
    void deliver(const DisplayEvent& event);
    // A gadget of this window changed: redraw it, or lay the window out again if it outgrew its box.
    void gadgetChanged(Gadget* gadget);
    // Does what a click on the gadget does, and tells the program when the gadget reports it;
    // true then. The pointer's clicks come here, and so may any other caller's.
    bool activate(Gadget* gadget);
    // A gadget of this window is going away.
    void forgetGadget(Gadget* gadget);
    // Shows every change made since the last call, in one update.
    void present();
    void refreshFrame();

    const Canvas& pixels() const { return canvas; }
    // 120ths of a pixel per point: the window lays out in points and draws scale / 120 pixels
    // for each, each edge rounded to the nearest pixel.
    int scale() const { return canvas.scale; }
    const Gadget* pressedGadget() const { return pressed; }
    // The window has the keyboard focus, as the display last said.
    bool hasKeyboardFocus() const { return keyboardFocus; }
    // A key the display reported, as the window takes it (a key's release does nothing).
    void takeKey(const DisplayEvent& event);

private:
    std::unique_ptr<Window> window;
    std::deque<uint32_t> queue;
    Canvas canvas;
    std::vector<Rect> damage;
    Gadget* pressed = nullptr;  // the gadget that holds the pointer's press
    bool openedAsDialog = false;
    bool keyboardFocus = false;

    Size pointSize() const;
    Size layOut();
    Size layOut(Size points);
    void rescale(int scale);
    int toPoints(int pixels) const;
    void redrawAll();
    void redrawArea(Rect area);
    void redraw(Gadget* gadget);
    void post(uint32_t message);
    void press(int x, int y);
    void releaseAt(int x, int y);
    void cancelPress();
    void damageArea(Rect area);
};

// Activates a gadget of an open window as a click on it would; false when the gadget is in no
// open window or reports nothing.
bool activateGadget(Object* gadget);
// A key a tree watcher held back reaches its window after all, if the window is still open.
void deliverHeldKey(const DisplayEvent& event);
// Every window object that exists, in creation order.
const std::vector<WindowObject*>& allWindowObjects();
// The window object whose open window the display knows by this handle, or null.
WindowObject* windowWithHandle(DisplayHandle handle);
// Hands every event that has arrived from the display to its window and says how many there
// were; -1 once the display is lost. Without a display there is nothing to deliver.
int deliverDisplayEvents();
// Presents the changes of every open window; called right before the program sleeps.
void presentAllWindows();
// How many updates windows have handed to the display so far; benchmarks count with it.
uint64_t presentCount();
