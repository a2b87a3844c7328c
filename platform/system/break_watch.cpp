// A sigwait thread for SIGINT: each one becomes a byte in a pipe, which Wait turns into a break.
#include "platform/system/break_watch.h"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> stopping{false};

sigset_t interruptSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    return set;
}

// Waits for SIGINT and writes a byte; touches nothing else, so it is safe at any moment of the
// program's life. A full pipe already holds a break, so a failed write loses nothing.
void* watch(void* argument) {
    const int fd = *static_cast<int*>(argument);
    const sigset_t set = interruptSet();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        if (stopping.load()) return nullptr;
        const char byte = 1;
        [[maybe_unused]] ssize_t written = write(fd, &byte, 1);
    }
}

}  // namespace

BreakWatch::BreakWatch() {
    const sigset_t set = interruptSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    stopping = false;
    running = pthread_create(&thread, nullptr, watch, &fds[1]) == 0;
}

BreakWatch::~BreakWatch() {
    if (running) {
        stopping = true;
        pthread_kill(thread, SIGINT);
        pthread_join(thread, nullptr);
    }
    for (int fd : fds)
        if (fd >= 0) close(fd);
}
