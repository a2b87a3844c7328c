// Turns SIGINT into the break signal without running anything of the toolkit off its thread.
#pragma once

#include <pthread.h>

// While it lives, SIGINT is blocked in this thread and every thread started after it, and taken
// by a small thread of its own, which writes one byte to a pipe that Wait sleeps on.
class BreakWatch {
public:
    BreakWatch();
    ~BreakWatch();
    BreakWatch(const BreakWatch&) = delete;
    BreakWatch& operator=(const BreakWatch&) = delete;

private:
    pthread_t thread{};
    bool running = false;
    int fds[2] = {-1, -1};
};
