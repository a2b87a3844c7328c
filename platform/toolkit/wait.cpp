// The blocking wait: one poll on the display, the break pipe and the wait sources, or the
// page's own sleep; the program's only sleep.
#include "platform/toolkit/wait.h"

#include "platform/backend/display.h"
#include "platform/toolkit/wait_source.h"
#include "platform/toolkit/window.h"

#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kDisplayLost = 20;

int breakFd = -1;
std::vector<WaitSource*> sources;

[[noreturn]] void endForLostDisplay() {
    Display* d = display();
    std::fflush(stdout);
    const std::string reason = d ? d->lostReason() : std::string();
    std::fprintf(stderr, "pellmark: lost the connection to the %s%s%s\n", d ? d->name().c_str() : "display",
                 reason.empty() ? "" : ": ", reason.c_str());
    std::exit(kDisplayLost);
}

void takeBreaks() {
    char bytes[64];
    bool any = false;
    while (read(breakFd, bytes, sizeof bytes) > 0) any = true;
    if (any) Signal(SIGBREAKF_CTRL_C);
}

// The program's only sleep: until the display has something to say, a break arrives or a wait
// source's descriptor wakes. A back end without a descriptor (the page's) sleeps in itself
// instead, once the sources have been serviced; it has no breaks.
// Flushing can read events into the display's own queue, where the descriptor no longer shows
// them; they are taken before sleeping, so that a click that came in the gap is not kept
// waiting for the next one. Returns how many events that took, or -1 once the display is lost.
int sleepUntilInput() {
    Display* d = display();
    if (d) {
        d->flush();
        if (const int queued = deliverDisplayEvents(); queued != 0) return queued;
    }
    // What the display could not send yet goes out once the socket takes it again.
    const short displayEvents = static_cast<short>(POLLIN | (d && d->wantsWrite() ? POLLOUT : 0));
    std::vector<pollfd> fds{{d ? d->descriptor() : -1, displayEvents, 0}, {breakFd, POLLIN, 0}};
    // Each source's entries, from where they start; a source that handled something may have
    // set a signal, and the wait looks again instead of sleeping.
    const std::vector<WaitSource*> serviced = sources;
    std::vector<size_t> starts;
    bool handled = false;
    for (WaitSource* source : serviced) {
        starts.push_back(fds.size());
        handled = source->prepare(fds) || handled;
    }
    if (handled) return 0;
    // A back end whose events come through no descriptor (the page's) sleeps itself; the
    // sources there have been serviced, and have no descriptors of their own.
    if (d && d->sleepUntilEvents()) return 0;
    int limit = -1;
    for (WaitSource* source : serviced)
        if (const int own = source->sleepLimit(); own >= 0 && (limit < 0 || own < limit)) limit = own;
    if (poll(fds.data(), fds.size(), limit) < 0) return 0;  // EINTR: look again
    if (d && fds[0].revents) d->descriptorReadable();
    if (fds[1].revents & POLLIN) takeBreaks();
    for (size_t i = 0; i < serviced.size(); ++i) {
        if (std::find(sources.begin(), sources.end(), serviced[i]) == sources.end()) continue;
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : fds.size();
        serviced[i]->ready(std::span<const pollfd>(fds.data() + starts[i], end - starts[i]));
    }
    return 0;
}

}  // namespace

void setBreakDescriptor(int fd) { breakFd = fd; }

void addWaitSource(WaitSource* source) {
    if (source && std::find(sources.begin(), sources.end(), source) == sources.end())
        sources.push_back(source);
}

void removeWaitSource(WaitSource* source) { std::erase(sources, source); }

uint32_t Wait(uint32_t signalMask) {
    for (;;) {
        if (deliverDisplayEvents() < 0) endForLostDisplay();
        if (uint32_t got = takeSignals(signalMask)) return got;
        presentAllWindows();
        // Waiting for a reply while presenting can leave events read from the connection but
        // not yet taken; the descriptor would not wake for them, so they are taken first.
        const int late = deliverDisplayEvents();
        if (late < 0) endForLostDisplay();
        if (late > 0) continue;
        if (sleepUntilInput() < 0) endForLostDisplay();
    }
}
