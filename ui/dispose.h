// The end of a run: every object the program made, disposed.
#pragma once

// Disposes the main, About and result window objects, then the pictures.
void disposeAll();
