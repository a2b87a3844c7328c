// The cursor shown for a seat's pointer over our windows: the theme's arrow, loaded by size, on a
// surface of its own at the screen's scale.
#pragma once

#include "platform/backend/wayland_client.h"

#include <cstdint>

struct SeatCursor {
    Owned<wl_surface> surface;
    Owned<wp_viewport> viewport;  // made for the first fractional scale
    int scale = 0;                // the scale (120ths) it was last shown at; 0 for none
};

// Shows our cursor for the pointer at a scale (120ths): the theme's image at its size times the
// scale, on a surface of that buffer scale; at a fractional scale, with a buffer scale of 1 and a
// viewport that shows the image's pixels one to one. Each enter (its serial) needs it set again;
// nothing is sent where it already shows at that scale.
void showCursor(WaylandClient& client, wl_pointer* pointer, uint32_t enterSerial, SeatCursor& cursor,
                int scale);
