// Signal bits: one per window, set by its input, and the break bit.
#pragma once

#include <cstdint>

constexpr uint32_t SIGBREAKF_CTRL_C = 0x1000;

// Sets signals, waking a Wait on them.
void Signal(uint32_t signals);

// Takes a free signal bit (never the break bit); -1 when none is left.
int AllocSignal();
void FreeSignal(int bit);

// The signals set and not yet taken by a Wait.
uint32_t PendingSignals();
// Clears and returns the pending signals in the mask; Wait's way of taking them.
uint32_t takeSignals(uint32_t mask);
