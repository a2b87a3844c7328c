// The gadget base: common attributes, the owning window, and redraw requests.
#include "platform/toolkit/gadget.h"

#include "platform/toolkit/layout.h"
#include "platform/toolkit/tree_watch.h"
#include "platform/toolkit/window.h"

// The window hears first, while the gadget is still in its group's list. A gadget removed singly
// is reported to the watcher by forget() as a removed child, then as gone; when its group is being
// destroyed the list is already empty, so only the second report comes.
Gadget::~Gadget() {
    if (WindowObject* home = window()) home->forgetGadget(this);
    if (parent) parent->forget(this);
    if (TreeWatcher* watcher = treeWatcher()) watcher->objectGone(this);
}

void Gadget::setAttribute(const TagItem& tag, Window* window) {
    (void)window;
    switch (tag.ti_Tag) {
    // Only the low 16 bits are kept: 65537 is stored as 1.
    case GA_ID: id = static_cast<uint16_t>(tag.ti_Data); break;
    case CHILD_WeightedWidth: weightWidth = static_cast<uint32_t>(tag.ti_Data); break;
    case CHILD_WeightedHeight: weightHeight = static_cast<uint32_t>(tag.ti_Data); break;
    default: break;
    }
}

bool Gadget::getAttribute(Tag tag, uint32_t* storage) const {
    if (tag != GA_ID) return false;
    *storage = id;
    return true;
}

// Only the topmost group's owner counts, so the answer is null for a tree not yet attached to a
// window.
WindowObject* Gadget::window() const {
    const Gadget* top = this;
    while (top->parent) top = top->parent;
    return top->owner;
}

void Gadget::changed(Window* window) {
    WindowObject* home = this->window();
    if (window && home && home->openWindow() == window) home->gadgetChanged(this);
}

Gadget* asGadget(Object* object) { return dynamic_cast<Gadget*>(object); }
