// Signal bits and the one blocking wait of the program.
#pragma once

#include <cstdint>

constexpr uint32_t SIGBREAKF_CTRL_C = 0x1000;

// Sleeps until a signal in the mask is set; returns and clears those, leaves the others pending.
// Before each sleep every open window shows its changes. Should the display be lost, the
// program ends here with one line on standard error and status 20.
uint32_t Wait(uint32_t signalMask);

// Sets signals, waking a Wait on them.
void Signal(uint32_t signals);

// Takes a free signal bit (never the break bit); -1 when none is left.
int AllocSignal();
void FreeSignal(int bit);

// The signals set and not yet taken by a Wait.
uint32_t PendingSignals();
// Clears and returns the pending signals in the mask; Wait's way of taking them.
uint32_t takeSignals(uint32_t mask);

// A descriptor that becomes readable when a break is raised (-1: none). Wait reads it empty
// and sets the break signal.
void setBreakDescriptor(int fd);
