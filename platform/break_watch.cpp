// A sigwait thread for SIGINT: each one becomes a break posted to the event queue.
#include "platform/break_watch.h"

#include "platform/display.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> stopping{false};

void* watch(void*) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        if (stopping.load()) return nullptr;
        displayPostBreak();
    }
}

}  // namespace

BreakWatch::BreakWatch() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    stopping = false;
    running = pthread_create(&thread, nullptr, watch, nullptr) == 0;
}

BreakWatch::~BreakWatch() {
    if (!running) return;
    stopping = true;
    pthread_kill(thread, SIGINT);
    pthread_join(thread, nullptr);
}
