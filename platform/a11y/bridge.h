// The accessibility bridge: serves the toolkit's windows to screen readers over AT-SPI while the
// session's accessibility is on, and costs nothing while it is off.
#pragma once

#include <memory>

class StatusWatch;

// Lives for the program's run, around the program's entry. Without a session bus it does
// nothing at all; with one it asks the bus whether accessibility is on and follows that setting,
// without any bus library; only when it is on does it load libdbus, reach the accessibility bus
// and register.
class AccessibilityBridge {
public:
    AccessibilityBridge();
    AccessibilityBridge(const AccessibilityBridge&) = delete;
    AccessibilityBridge& operator=(const AccessibilityBridge&) = delete;
    ~AccessibilityBridge();

    class Session;

private:
    std::unique_ptr<Session> session;
    std::unique_ptr<StatusWatch> status;
};
