// The page's display: each toolkit window an element of the web page, with a canvas and our bar.
#pragma once

#include "platform/backend/display.h"

// The page the program runs in; never fails where the program runs at all.
std::unique_ptr<Display> openPageDisplay(std::string* error);
// Tells the page that the run has ended with the status: it says so, offers to start again and
// marks its body with the status.
void showPageEnded(int status);
