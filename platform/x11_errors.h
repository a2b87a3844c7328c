// Keeps one harmless X error, a late wake-up message to a closed window, from ending the program.
#pragma once

// Call before the X11 video driver starts; does nothing where libX11 cannot be loaded.
void tolerateLateWakeups();
