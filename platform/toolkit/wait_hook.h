// Lets tests feed input whenever the program would otherwise sleep.
#pragma once

#include <functional>

// While set, Wait calls the hook instead of sleeping on the display; an empty hook restores sleep.
void setIdleHook(std::function<void()> hook);
