// The toolkit's one display: opened on first use through the opener the start-up code chose.
#include "platform/backend/display.h"

#include <cstdio>

namespace {

enum class State { Closed, Open, Failed };
State state = State::Closed;
DisplayOpener opener = nullptr;
std::unique_ptr<Display> current;

}  // namespace

void setDisplayOpener(DisplayOpener chosen) {
    opener = chosen;
    if (state == State::Failed) state = State::Closed;
}

bool displayStart() {
    if (state == State::Closed) {
        std::string error;
        current = opener ? opener(&error) : nullptr;
        state = current ? State::Open : State::Failed;
        // The program's own message says that no window opened; this line says why.
        if (!current && !error.empty()) std::fprintf(stderr, "pellmark: %s\n", error.c_str());
    }
    return state == State::Open;
}

bool displayStarted() { return state == State::Open; }

Display* display() { return current.get(); }

void displayStop() {
    current.reset();
    state = State::Closed;
}
