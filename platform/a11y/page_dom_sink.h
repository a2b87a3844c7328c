// The page build's mirror sink: the accessible tree's elements written into the page's DOM.
#pragma once

#include "platform/a11y/mirror_sink.h"

namespace a11y {

class PageDomSink : public MirrorSink {
public:
    void window(int id, DisplayHandle handle, bool dialog, int contentWidth, int contentHeight) override;
    void node(int id, int parent, Kind kind, const std::string& name, Place place) override;
    void rename(int id, const std::string& name) override;
    void remove(int id) override;
    void focus(int id) override;
    bool nextActivation(int* id) override;
};

}  // namespace a11y
