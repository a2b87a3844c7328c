// Turns SIGINT into the break signal without ever calling the display from a signal handler.
#pragma once

#include <pthread.h>

// While it lives, SIGINT is blocked in every thread started after it and taken by a small
// thread of its own, which posts a break to the display's event queue.
class BreakWatch {
public:
    BreakWatch();
    ~BreakWatch();
    BreakWatch(const BreakWatch&) = delete;
    BreakWatch& operator=(const BreakWatch&) = delete;

private:
    pthread_t thread{};
    bool running = false;
};
