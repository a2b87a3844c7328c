// The "Game Completed" and "About" windows.
#pragma once

// Builds both windows, closed.
void buildResultAndAboutWindows();
// Opens the About window (again) and reads its signal mask.
void openAbout();
