// Shows the cursor theme's arrow for a seat's pointer, at the scale of the screen below it.
#include "platform/backend/wayland_cursor_surface.h"

#include "platform/backend/wayland_cursor.h"
#include "platform/backend/wayland_scale.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr const char* kCursorName = "left_ptr";

// The left pointer of the theme XCURSOR_THEME and XCURSOR_SIZE ask for, at a size in pixels;
// themes are kept by size. Null where neither that theme nor the default has one.
wl_cursor_image* cursorImage(WaylandClient& client, const CursorChoice& choice) {
    auto it = client.cursorThemes.find(choice.size);
    if (it == client.cursorThemes.end()) {
        // A theme's memory is a descriptor, and libwayland sends a copy of it: without two
        // free ones it would end the connection. The cursor is not worth that; it is tried
        // again at the next enter.
        wl_display_flush(client.d);
        if (!client.descriptorsFree(2)) return nullptr;
        CursorTheme theme(wl_cursor_theme_load(choice.theme.empty() ? nullptr : choice.theme.c_str(),
                                               choice.size, client.shm.get()));
        if (theme && !wl_cursor_theme_get_cursor(theme.get(), kCursorName) && !choice.theme.empty())
            theme.reset(wl_cursor_theme_load(nullptr, choice.size, client.shm.get()));
        it = client.cursorThemes.emplace(choice.size, std::move(theme)).first;
    }
    wl_cursor* cursor = it->second ? wl_cursor_theme_get_cursor(it->second.get(), kCursorName) : nullptr;
    return cursor && cursor->image_count > 0 ? cursor->images[0] : nullptr;
}

}  // namespace

void showCursor(WaylandClient& client, wl_pointer* pointer, uint32_t enterSerial, SeatCursor& cursor,
                int scale) {
    if (!pointer || !enterSerial || cursor.scale == scale) return;
    const bool fractional = client.viewporter && scale % kScaleUnit != 0;
    if (!client.scalable() && !fractional) scale = kScaleUnit;
    const CursorChoice choice =
        chooseCursor(std::getenv("XCURSOR_THEME"), std::getenv("XCURSOR_SIZE"), scale);
    wl_cursor_image* image = cursorImage(client, choice);
    wl_buffer* buffer = image ? wl_cursor_image_get_buffer(image) : nullptr;
    if (!buffer) return;
    if (!cursor.surface) cursor.surface.reset(made(wl_compositor_create_surface(client.compositor.get())));
    wl_surface* c = cursor.surface.get();
    const int width = static_cast<int>(image->width), height = static_cast<int>(image->height);
    const int hotX = static_cast<int>(image->hotspot_x), hotY = static_cast<int>(image->hotspot_y);
    if (fractional) {
        if (!cursor.viewport)
            cursor.viewport.reset(made(wp_viewporter_get_viewport(client.viewporter.get(), c)));
        if (client.scalable()) wl_surface_set_buffer_scale(c, 1);
        wp_viewport_set_destination(cursor.viewport.get(), std::max(surfaceUnits(width, scale), 1),
                                    std::max(surfaceUnits(height, scale), 1));
        wl_surface_attach(c, buffer, 0, 0);
        client.damage(c, {0, 0, width, height}, scale);
        wl_surface_commit(c);
        wl_pointer_set_cursor(pointer, enterSerial, c, surfaceUnits(hotX, scale), surfaceUnits(hotY, scale));
    } else {
        // A viewport from an earlier fractional scale no longer sizes the surface.
        if (cursor.viewport) wp_viewport_set_destination(cursor.viewport.get(), -1, -1);
        const int bufferScale = cursorBufferScale(width, height, scale / kScaleUnit);
        if (client.scalable()) wl_surface_set_buffer_scale(c, bufferScale);
        wl_surface_attach(c, buffer, 0, 0);
        client.damage(c, {0, 0, width, height}, bufferScale * kScaleUnit);
        wl_surface_commit(c);
        wl_pointer_set_cursor(pointer, enterSerial, c, hotX / bufferScale, hotY / bufferScale);
    }
    cursor.scale = scale;
}
