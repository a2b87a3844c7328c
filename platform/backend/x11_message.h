// The start-up message box on X11, for a game started from the desktop that cannot go on.
#pragma once

#include <string>

// A small window with the message in the server's own "fixed" font, until the user closes it.
void showX11Message(const std::string& title, const std::string& message);
