// Chooses the display back end for the session.
#include "platform/backend/system_display.h"

#include "platform/backend/x11_display.h"

std::unique_ptr<Display> openSystemDisplay(std::string* error) { return openX11Display(error); }

void showStartupError(const std::string& title, const std::string& message) {
    showX11Message(title, message);
}
