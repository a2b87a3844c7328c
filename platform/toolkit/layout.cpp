// Layout groups: children at their minimum size along the axis, stretched across it.
#include "platform/toolkit/layout.h"

#include "platform/toolkit/tree_watch.h"

#include <algorithm>
#include <array>

namespace {

Object* makeLayout() { return new LayoutGroup; }
Class layoutClass{"gadgets/layout.gadget", makeLayout};

int along(Size s, bool vertical) { return vertical ? s.h : s.w; }
int across(Size s, bool vertical) { return vertical ? s.w : s.h; }

}  // namespace

Class* LAYOUT_GetClass() { return &layoutClass; }

namespace {

// Whether the gadget is the group or one of the groups around it.
bool holds(const Gadget* outer, const Gadget* gadget) {
    for (const Gadget* g = gadget; g; g = g->parent)
        if (g == outer) return true;
    return false;
}

}  // namespace

LayoutGroup::~LayoutGroup() {
    // Each child still knows this group while it goes, so that it can reach its window and be
    // forgotten there (a pressed button, for one); taking it out of the emptied list is harmless.
    std::vector<Gadget*> owned;
    owned.swap(children);
    for (Gadget* child : owned) delete child;
}

void LayoutGroup::forget(Gadget* child) {
    auto at = std::find(children.begin(), children.end(), child);
    if (at == children.end()) return;
    if (TreeWatcher* watcher = treeWatcher())
        watcher->childRemoved(this, child, static_cast<int>(at - children.begin()));
    children.erase(at);
}

void LayoutGroup::setAttribute(const TagItem& tag, Window* window) {
    Gadget* child = nullptr;
    switch (tag.ti_Tag) {
    case LAYOUT_Orientation: vertical = tag.ti_Data == LAYOUT_ORIENT_VERT; break;
    case LAYOUT_SpaceOuter: spaceOuter = tag.ti_Data != 0; break;
    case LAYOUT_HorizAlignment: horizAlignment = static_cast<uint32_t>(tag.ti_Data); break;
    case LAYOUT_AddChild:
        child = asGadget(reinterpret_cast<Object*>(tag.ti_Data));
        // A child joins one group once; the group it joins owns it from now on. A group that
        // holds this one cannot also be its child: the tree would own itself.
        if (child && !child->parent && !child->owner && !holds(child, this)) {
            child->parent = this;
            children.push_back(child);
            if (TreeWatcher* watcher = treeWatcher()) watcher->childAdded(this, child);
        }
        break;
    case LAYOUT_RemoveChild:
        child = asGadget(reinterpret_cast<Object*>(tag.ti_Data));
        if (child && child->parent == this) delete child;
        break;
    default: Gadget::setAttribute(tag, window); break;
    }
}

Size LayoutGroup::minimumSize() const {
    int length = 0;
    int breadth = 0;
    for (const Gadget* child : children) {
        Size s = child->minimumSize();
        length += along(s, vertical);
        breadth = std::max(breadth, across(s, vertical));
    }
    if (children.size() > 1) length += kInnerSpace * static_cast<int>(children.size() - 1);
    int outer = spaceOuter ? 2 * kOuterSpace : 0;
    return vertical ? Size{breadth + outer, length + outer} : Size{length + outer, breadth + outer};
}

void LayoutGroup::layout(Rect area) {
    box = area;
    int outer = spaceOuter ? kOuterSpace : 0;
    Rect inner{area.x + outer, area.y + outer, area.w - 2 * outer, area.h - 2 * outer};
    // Each child's length along the axis, asked once where there is room to keep it (without
    // allocating: a layout must work when memory has run out): a child's size walks its subtree.
    std::array<int, 32> kept;
    int needed = children.size() > 1 ? kInnerSpace * static_cast<int>(children.size() - 1) : 0;
    for (size_t i = 0; i < children.size(); ++i) {
        const int length = along(children[i]->minimumSize(), vertical);
        if (i < kept.size()) kept[i] = length;
        needed += length;
    }
    int spare = (vertical ? inner.h : inner.w) - needed;
    int growing = 0;
    for (const Gadget* child : children)
        growing += (vertical ? child->weightHeight : child->weightWidth) ? 1 : 0;
    int position = vertical ? inner.y : inner.x;
    if (growing == 0 && spare > 0 && !vertical && horizAlignment != LALIGN_LEFT)
        position += horizAlignment == LALIGN_RIGHT ? spare : spare / 2;
    int shareLeft = std::max(spare, 0);
    for (size_t i = 0; i < children.size(); ++i) {
        Gadget* child = children[i];
        int length = i < kept.size() ? kept[i] : along(child->minimumSize(), vertical);
        bool grows = (vertical ? child->weightHeight : child->weightWidth) != 0;
        if (grows && growing > 0) {
            int share = shareLeft / growing--;
            length += share;
            shareLeft -= share;
        }
        child->layout(vertical ? Rect{inner.x, position, inner.w, length}
                               : Rect{position, inner.y, length, inner.h});
        position += length + kInnerSpace;
    }
}

void LayoutGroup::draw(Canvas& canvas, Rect clip) const {
    for (const Gadget* child : children) child->draw(canvas, clip);
}

Gadget* LayoutGroup::gadgetAt(int x, int y) {
    if (!box.contains(x, y)) return nullptr;
    for (Gadget* child : children)
        if (Gadget* hit = child->gadgetAt(x, y)) return hit;
    return this;
}
