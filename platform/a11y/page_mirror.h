// The accessible tree mirrored into a page: the same windows, buttons and texts that the desktop
// bridge serves over AT-SPI, as elements a browser's screen reader reads and activates.
#pragma once

#include "platform/a11y/accessible_tree.h"
#include "platform/a11y/mirror_sink.h"
#include "platform/toolkit/tree_watch.h"
#include "platform/toolkit/wait_source.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace a11y {

// Watches the toolkit's tree for the run and keeps the sink in step with it. Work is done where
// the program is about to sleep: the first windows are mirrored after their first present, so
// that the first board is not held back, and every later change in the pass that made it.
class PageMirror : public TreeWatcher, public WaitSource {
public:
    explicit PageMirror(MirrorSink& sink);
    PageMirror(const PageMirror&) = delete;
    PageMirror& operator=(const PageMirror&) = delete;
    ~PageMirror() override;

    void windowOpened(WindowObject* window) override;
    void windowClosing(WindowObject* window) override;
    void gadgetChanged(Gadget* gadget) override;
    void childAdded(LayoutGroup* group, Gadget* child) override;
    void childRemoved(LayoutGroup* group, Gadget* child, int index) override;
    void objectGone(Object* object) override;

    bool prepare(std::vector<pollfd>& fds) override;
    void ready(std::span<const pollfd> fds) override { (void)fds; }

private:
    struct Mirrored {
        int id = 0;
        int parent = 0;
        std::string name;         // as last sent
        MirrorSink::Place place;  // as last sent
    };
    struct Shown {
        int id = 0;
        int closeId = 0;
        int width = 0;  // the content's pixels when it was placed
        int height = 0;
    };
    MirrorSink& sink;
    int nextId = 1;
    std::map<Node, Mirrored> nodes;        // gadgets with their elements
    std::map<WindowObject*, Shown> shown;  // windows with their layers
    std::set<WindowObject*> pending;       // opened or changed, to be mirrored whole
    std::set<WindowObject*> moved;         // may have been laid out again
    std::map<int, Node> byId;              // elements back to what they stand for
    std::map<int, WindowObject*> closes;   // close gadgets back to their windows

    void mirrorWindow(WindowObject* window);
    void mirrorChildren(Node node, int parent, WindowObject* window);
    void unmirror(WindowObject* window);
    void forgetNode(Node node);
    void activate(int id);
};

}  // namespace a11y
