// The layout group: a row or column of child gadgets that it owns and places.
#pragma once

#include "platform/toolkit/gadget.h"

#include <vector>

struct LayoutGroup : Gadget {
    bool vertical = false;
    bool spaceOuter = false;
    uint32_t horizAlignment = LALIGN_LEFT;
    std::vector<Gadget*> children;

    static constexpr int kOuterSpace = 4;  // around the children when spaceOuter is set
    static constexpr int kInnerSpace = 2;  // between two children

    ~LayoutGroup() override;

    void setAttribute(const TagItem& tag, Window* window) override;
    Size minimumSize() const override;
    void layout(Rect area) override;
    void draw(Canvas& canvas, Rect clip) const override;
    Gadget* gadgetAt(int x, int y) override;

    // Takes a child out without disposing it (the child is being disposed).
    void forget(Gadget* child);
};
