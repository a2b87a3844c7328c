// The seats: every seat's pointer and keyboard, what their events mean to our windows, and the
// cursor each pointer shows.
#pragma once

#include "platform/backend/wayland_client.h"
#include "platform/backend/wayland_cursor_surface.h"
#include "platform/backend/wayland_events.h"

#include <cstdint>

// One seat's pointer and keyboard. A press belongs to the seat that made it; a seat that goes
// takes its press in progress with it.
struct SeatInput {
    WaylandClient* client = nullptr;
    uint32_t name = 0;  // the registry's
    // Destroyed in reverse: the cursor and devices before their seat.
    Owned<wl_seat> seat;
    Owned<wl_pointer> pointer;
    Owned<wl_keyboard> keyboard;
    SeatCursor cursor;
    uint32_t enterSerial = 0;  // of the pointer's last enter: what setting the cursor must show
    PointerRoute route;
    uint32_t pressSerial = 0;  // of the last button press: what a move must show
    DisplayHandle keyboardWindow = 0;
    uint32_t modifiers = 0;  // as the last modifiers event said, in X11's bits
};

// Binds the seat the registry announced; its devices follow its capabilities.
void addSeat(WaylandClient& client, wl_registry* registry, uint32_t name, uint32_t version);
// The registry's global `name` went: if it was a seat, its press in progress ends, and its devices
// and the seat are released. False where it was no seat.
bool removeSeat(WaylandClient& client, uint32_t name);
// The window is gone: whatever the pointers and keyboards did over it ends without news.
void forgetWindowInSeats(WaylandClient& client, DisplayHandle window);
// The pointers over the window show the cursor at the scale.
void showCursorsOver(WaylandClient& client, DisplayHandle window, int scale);
