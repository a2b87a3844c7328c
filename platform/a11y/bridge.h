// The accessibility bridge: serves the toolkit's windows to screen readers over AT-SPI while the
// session's accessibility is on, and costs nothing while it is off.
#pragma once

#include <memory>

// Lives for the program's run, around the program's entry. Without a session bus it does
// nothing at all; with one it loads libdbus, asks whether accessibility is on and follows that
// setting; only when it is on does it reach the accessibility bus and register.
class AccessibilityBridge {
public:
    AccessibilityBridge();
    AccessibilityBridge(const AccessibilityBridge&) = delete;
    AccessibilityBridge& operator=(const AccessibilityBridge&) = delete;
    ~AccessibilityBridge();

    class Session;

private:
    std::unique_ptr<Session> session;
};
