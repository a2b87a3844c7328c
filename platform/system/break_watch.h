// Turns SIGINT into the break signal without running anything of the toolkit off its thread.
#pragma once

#include <pthread.h>

// While it lives, SIGINT is blocked in this thread and every thread started after it, and taken
// by a small thread of its own, which writes one byte to a pipe for each.
class BreakWatch {
public:
    BreakWatch();
    ~BreakWatch();
    BreakWatch(const BreakWatch&) = delete;
    BreakWatch& operator=(const BreakWatch&) = delete;

    // Readable once a SIGINT has come; -1 when the watch could not start. Closed with the watch.
    int descriptor() const { return running ? fds[0] : -1; }

private:
    pthread_t thread{};
    bool running = false;
    int fds[2] = {-1, -1};
};
