// The page build's mirror sink: every call a function of page_mirror.js that writes the DOM.
#include "platform/a11y/page_dom_sink.h"

extern "C" {
// Passes each sink call on to a C-linkage function of the page, turning strings into C pointers,
// the place into four integers and the dialog flag into 0 or 1.
void mirrorWindow(int id, uint32_t handle, int dialog, int contentWidth, int contentHeight);
void mirrorNode(int id, int parent, int kind, const char* name, int left, int top, int width, int height);
void mirrorRename(int id, const char* name);
void mirrorRemove(int id);
void mirrorFocus(int id);
int mirrorNextActivation(void);
}

namespace a11y {

void PageDomSink::window(int id, DisplayHandle handle, bool dialog, int contentWidth, int contentHeight) {
    mirrorWindow(id, handle, dialog ? 1 : 0, contentWidth, contentHeight);
}

void PageDomSink::node(int id, int parent, Kind kind, const std::string& name, Place place) {
    mirrorNode(id, parent, kind, name.c_str(), place.left, place.top, place.width, place.height);
}

void PageDomSink::rename(int id, const std::string& name) { mirrorRename(id, name.c_str()); }

void PageDomSink::remove(int id) { mirrorRemove(id); }

void PageDomSink::focus(int id) { mirrorFocus(id); }

bool PageDomSink::nextActivation(int* id) {
    const int next = mirrorNextActivation();
    // Zero or less means that nothing is waiting, and `*id` is then left as it was. Element ids
    // must therefore be positive, or their activations would be lost here and end the caller's
    // loop early.
    if (next <= 0) return false;
    *id = next;
    return true;
}

}  // namespace a11y
