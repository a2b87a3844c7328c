// Keeping the page's elements in step with the accessible tree: built after the first present,
// changed where the tree changes, activated as a click on the gadget would be.
#include "platform/a11y/page_mirror.h"

#include "platform/toolkit/gadget.h"
#include "platform/toolkit/layout.h"
#include "platform/toolkit/wait_source.h"
#include "platform/toolkit/window.h"

namespace a11y {

namespace {

// The box as a share of the content, in hundredths of a percent.
MirrorSink::Place placeIn(Rect box, const Canvas& content) {
    auto share = [](int part, int whole) {
        return whole > 0 ? static_cast<int>((static_cast<int64_t>(part) * 10000 + whole / 2) / whole) : 0;
    };
    return {share(box.x, content.width), share(box.y, content.height), share(box.w, content.width),
            share(box.h, content.height)};
}

// What the element is called. A cell's place, which the desktop gives as its description so that
// a flat review passes it in one word, leads its name here: a browser's screen reader reads an
// element's name as its reading keys pass it, and many read no description there.
std::string spokenName(Node node) {
    const std::string name = nameOf(node);
    if (isFrame(node)) return name;
    const std::string place = descriptionOf(node);
    return place.empty() ? name : place + ", " + name;
}

MirrorSink::Kind kindOf(Node node) {
    if (isFrame(node) || roleOf(node) == RoleFiller) return MirrorSink::Group;
    return clickable(node) ? MirrorSink::Button : MirrorSink::Text;
}

}  // namespace

PageMirror::PageMirror(MirrorSink& sink) : sink(sink) {
    for (WindowObject* window : allWindowObjects())
        if (window->openWindow()) pending.insert(window);
    setTreeWatcher(this);
    addWaitSource(this);
}

PageMirror::~PageMirror() {
    removeWaitSource(this);
    if (treeWatcher() == this) setTreeWatcher(nullptr);
}

void PageMirror::windowOpened(WindowObject* window) { pending.insert(window); }

void PageMirror::windowClosing(WindowObject* window) {
    pending.erase(window);
    unmirror(window);
}

void PageMirror::gadgetChanged(Gadget* gadget) {
    auto known = nodes.find(gadget);
    if (known == nodes.end()) return;
    std::string name = spokenName(gadget);
    if (name != known->second.name) {
        known->second.name = name;
        sink.rename(known->second.id, name);
    }
    // A new text can lay the whole window out again: its places are looked at before the sleep.
    if (WindowObject* window = gadget->window(); window && shown.count(window)) moved.insert(window);
}

void PageMirror::childAdded(LayoutGroup* group, Gadget* child) {
    (void)child;
    if (WindowObject* window = group->window(); window && shown.count(window)) pending.insert(window);
}

void PageMirror::childRemoved(LayoutGroup* group, Gadget* child, int index) {
    (void)index;
    forgetNode(child);
    if (WindowObject* window = group->window(); window && shown.count(window)) pending.insert(window);
}

void PageMirror::objectGone(Object* object) {
    if (auto* window = dynamic_cast<WindowObject*>(object)) {
        pending.erase(window);
        moved.erase(window);
        unmirror(window);
        return;
    }
    forgetNode(object);
}

bool PageMirror::prepare(std::vector<pollfd>& fds) {
    (void)fds;
    // Windows opened or rebuilt since the last sleep; a dialog then takes the focus, so that a
    // screen reader reads its title and text without being asked.
    const std::set<WindowObject*> opened = std::move(pending);
    pending.clear();
    for (WindowObject* window : allWindowObjects()) {
        if (!opened.count(window) || !window->openWindow()) continue;
        const bool fresh = !shown.count(window);
        unmirror(window);
        mirrorWindow(window);
        if (fresh && window->dialog()) sink.focus(shown[window].id);
    }
    // Windows laid out again or drawn at another size: elements follow their gadgets.
    for (auto& [window, layer] : shown) {
        const Canvas& content = window->pixels();
        const bool resized = content.width != layer.width || content.height != layer.height;
        if (!resized && !moved.count(window)) continue;
        if (resized) {
            layer.width = content.width;
            layer.height = content.height;
            sink.window(layer.id, window->openWindow()->display, window->dialog(), layer.width, layer.height);
        }
        for (auto& [node, element] : nodes) {
            if (frameOf(node) != window) continue;
            const MirrorSink::Place place = placeIn(boxInWindow(node), content);
            if (place == element.place) continue;
            element.place = place;
            sink.node(element.id, element.parent, kindOf(node), element.name, place);
        }
    }
    moved.clear();
    // What the screen reader activated: the same as the pointer's click on the gadget.
    bool acted = false;
    for (int id = 0; sink.nextActivation(&id);) {
        activate(id);
        acted = true;
    }
    return acted;
}

void PageMirror::activate(int id) {
    if (auto close = closes.find(id); close != closes.end()) {
        WindowObject* window = close->second;
        if (Window* open = window->openWindow()) {
            DisplayEvent request;
            request.kind = DisplayEvent::CloseRequest;
            request.window = open->display;
            window->deliver(request);
        }
        return;
    }
    auto found = byId.find(id);
    if (found == byId.end()) return;
    // The activated gadget keeps the screen reader's attention, so that its new name is read.
    if (activateGadget(found->second)) sink.focus(id);
}

void PageMirror::mirrorWindow(WindowObject* window) {
    Shown layer;
    layer.id = nextId++;
    layer.closeId = nextId++;
    layer.width = window->pixels().width;
    layer.height = window->pixels().height;
    shown[window] = layer;
    closes[layer.closeId] = window;
    sink.window(layer.id, window->openWindow()->display, window->dialog(), layer.width, layer.height);
    sink.node(layer.closeId, layer.id, MirrorSink::Close, "Close", {});
    mirrorChildren(window, layer.id, window);
}

void PageMirror::mirrorChildren(Node node, int parent, WindowObject* window) {
    for (Node child : childrenOf(node)) {
        const MirrorSink::Kind kind = kindOf(child);
        std::string name = spokenName(child);
        // Groups without a name only arrange their children: the elements stand in the layer
        // directly, in the tree's order, which is the order a screen reader reads them in.
        if (kind == MirrorSink::Group && name.empty()) {
            mirrorChildren(child, parent, window);
            continue;
        }
        Mirrored element;
        element.id = nextId++;
        element.parent = parent;
        element.name = std::move(name);
        element.place = placeIn(boxInWindow(child), window->pixels());
        sink.node(element.id, parent, kind, element.name, element.place);
        byId[element.id] = child;
        const int id = element.id;
        nodes[child] = std::move(element);
        if (kind == MirrorSink::Group) mirrorChildren(child, id, window);
    }
}

void PageMirror::unmirror(WindowObject* window) {
    auto layer = shown.find(window);
    if (layer == shown.end()) return;
    sink.remove(layer->second.id);
    closes.erase(layer->second.closeId);
    shown.erase(layer);
    moved.erase(window);
    for (auto it = nodes.begin(); it != nodes.end();) {
        if (frameOf(it->first) == window || frameOf(it->first) == nullptr) {
            byId.erase(it->second.id);
            it = nodes.erase(it);
        } else {
            ++it;
        }
    }
}

void PageMirror::forgetNode(Node node) {
    auto known = nodes.find(node);
    if (known == nodes.end()) return;
    byId.erase(known->second.id);
    nodes.erase(known);
}

}  // namespace a11y
