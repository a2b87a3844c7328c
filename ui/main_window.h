// The main window: pictures, board and side column, built closed.
#pragma once

// Loads the pictures and builds the main window's tree and window object, closed.
void buildMainWindow();
