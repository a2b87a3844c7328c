// Signal bits: allocated per window, set by input, taken by Wait.
#include "platform/toolkit/exec.h"

namespace {

uint32_t pending = 0;
uint32_t allocated = SIGBREAKF_CTRL_C;  // the break bit is never handed out

}  // namespace

void Signal(uint32_t signals) { pending |= signals; }

uint32_t PendingSignals() { return pending; }

int AllocSignal() {
    // Bits 16 to 31 are the ones programs may take, as on the original system.
    for (int bit = 16; bit < 32; ++bit) {
        if (!(allocated & (1u << bit))) {
            allocated |= 1u << bit;
            return bit;
        }
    }
    return -1;
}

void FreeSignal(int bit) {
    if (bit < 16 || bit > 31) return;
    allocated &= ~(1u << bit);
    pending &= ~(1u << bit);
}

uint32_t takeSignals(uint32_t mask) {
    const uint32_t got = pending & mask;
    pending &= ~got;
    return got;
}
