// Signal bits and the blocking wait: input is taken from the display only while sleeping.
#include "platform/exec.h"

#include "platform/display.h"
#include "platform/wait_hook.h"
#include "platform/window.h"

namespace {

uint32_t pending = 0;
uint32_t allocated = SIGBREAKF_CTRL_C;  // the break bit is never handed out
std::function<void()> idleHook;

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

void setIdleHook(std::function<void()> hook) { idleHook = std::move(hook); }

uint32_t Wait(uint32_t signalMask) {
    for (;;) {
        if (uint32_t got = pending & signalMask) {
            pending &= ~got;
            return got;
        }
        presentAllWindows();
        if (idleHook)
            idleHook();
        else
            displayWaitAndDispatch();
    }
}
