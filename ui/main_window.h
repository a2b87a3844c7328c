// The main window: pictures, board and side column; building it and disposing everything.
#pragma once

// Loads the pictures and builds the main window's tree and window object, closed.
void buildMainWindow();
// Disposes the main, About and result window objects, then the pictures.
void disposeAll();
