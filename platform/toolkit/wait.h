// The one blocking wait of the program, and the break it also wakes for.
#pragma once

#include "platform/toolkit/exec.h"

#include <cstdint>

// Sleeps until a signal in the mask is set; returns and clears those, leaves the others pending.
// Before each sleep every open window shows its changes. Should the display be lost, the
// program ends here with one line on standard error and status 20.
uint32_t Wait(uint32_t signalMask);

// A descriptor that becomes readable when a break is raised (-1: none). Wait reads it empty
// and sets the break signal.
void setBreakDescriptor(int fd);
