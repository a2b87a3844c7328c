// Descriptors the wait sleeps on beside the display's: a library's connection (the accessibility
// bus) is serviced where the program sleeps anyway, so that nothing needs to poll.
#pragma once

#include <poll.h>

#include <span>
#include <vector>

class WaitSource {
public:
    virtual ~WaitSource() = default;
    // Right before a sleep: handles what was read already, then appends the descriptors to
    // sleep on and their events. True when it handled something, which may have set signals:
    // the wait then looks at the signals again before it sleeps.
    virtual bool prepare(std::vector<pollfd>& fds) = 0;
    // After the sleep: the entries this source appended, with what happened on them. Every
    // source is called after every sleep, also one that woke for another or for its limit.
    virtual void ready(std::span<const pollfd> fds) = 0;
    // The longest the sleep may last for this source, in milliseconds; -1 for no limit. Only a
    // source with something under way against a clock (a connection being made) has one: an
    // idle program sleeps without any.
    virtual int sleepLimit() { return -1; }
};

// Sources are serviced in the order they were added; a source may remove itself (or add
// another) from its own calls.
void addWaitSource(WaitSource* source);
void removeWaitSource(WaitSource* source);
