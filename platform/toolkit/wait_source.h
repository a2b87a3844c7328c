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
    // After the sleep: the entries this source appended, with what happened on them.
    virtual void ready(std::span<const pollfd> fds) = 0;
};

// Sources are serviced in the order they were added; a source may remove itself (or add
// another) from its own calls.
void addWaitSource(WaitSource* source);
void removeWaitSource(WaitSource* source);
