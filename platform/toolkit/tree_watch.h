// One watcher of the object tree (an accessibility bridge): windows opening and closing, gadgets
// changing their looks or their children, objects going away.
#pragma once

struct DisplayEvent;
struct Gadget;
struct LayoutGroup;
struct Object;
struct WindowObject;

struct TreeWatcher {
    virtual ~TreeWatcher() = default;
    // The window is on the display now.
    virtual void windowOpened(WindowObject* window) { (void)window; }
    // The window is about to leave the display (closed, or destroyed from outside).
    virtual void windowClosing(WindowObject* window) { (void)window; }
    // A gadget's text or picture changed, so that what it says may have changed.
    virtual void gadgetChanged(Gadget* gadget) { (void)gadget; }
    // A group took a child, or is losing the one at the index.
    virtual void childAdded(LayoutGroup* group, Gadget* child) {
        (void)group;
        (void)child;
    }
    virtual void childRemoved(LayoutGroup* group, Gadget* child, int index) {
        (void)group;
        (void)child;
        (void)index;
    }
    // A gadget was clicked, by the pointer or by any other caller, and reported it.
    virtual void gadgetActivated(Gadget* gadget) { (void)gadget; }
    // The window gained or lost the keyboard focus.
    virtual void windowFocused(WindowObject* window, bool focused) {
        (void)window;
        (void)focused;
    }
    // A key went down or up in the window. True when the watcher takes it: the key then reaches
    // the window only if the watcher hands it back through deliverHeldKey.
    virtual bool keyArrived(WindowObject* window, const DisplayEvent& event) {
        (void)window;
        (void)event;
        return false;
    }
    // The object is being destroyed; it may only be compared, not read.
    virtual void objectGone(Object* object) { (void)object; }
};

// The watcher told of every change from now on; null for none.
void setTreeWatcher(TreeWatcher* watcher);
// The watcher, or null; the toolkit's classes call it where things change.
TreeWatcher* treeWatcher();
