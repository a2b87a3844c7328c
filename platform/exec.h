// Signal bits and the one blocking wait of the program.
#pragma once

#include <cstdint>

constexpr uint32_t SIGBREAKF_CTRL_C = 0x1000;

// Sleeps until a signal in the mask is set; returns and clears those, leaves the others pending.
uint32_t Wait(uint32_t signalMask);

// Sets signals, waking a Wait on them.
void Signal(uint32_t signals);

// Takes a free signal bit (never the break bit); -1 when none is left.
int AllocSignal();
void FreeSignal(int bit);

// The signals set and not yet taken by a Wait.
uint32_t PendingSignals();
