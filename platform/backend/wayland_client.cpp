// The Wayland back end's shared state: which window a surface is, the screens' scales, damage.
#include "platform/backend/wayland_client.h"

#include "platform/backend/scale.h"
#include "platform/backend/wayland_scale.h"
#include "platform/backend/wayland_seats.h"
#include "platform/backend/wayland_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Only the exact value "1" turns the flag on; unset, empty or "true" leave it off.
bool debugDecorationFlag() {
    const char* flag = std::getenv("PELLMARK_DEBUG_DECORATION");
    return flag && std::strcmp(flag, "1") == 0;
}

// Seats and input devices: the release request from the version that has it.
template <class T>
bool releasable(T* object, uint32_t since) {
    // A proxy's version is the one it was bound at, which devices inherit from their seat. Sending
    // a request the version lacks would be a protocol error that ends the connection.
    return wl_proxy_get_version(reinterpret_cast<wl_proxy*>(object)) >= since;
}

}  // namespace

void Destroy::operator()(wl_registry* object) const { wl_registry_destroy(object); }
void Destroy::operator()(wl_compositor* object) const { wl_compositor_destroy(object); }
void Destroy::operator()(wl_shm* object) const { wl_shm_destroy(object); }
void Destroy::operator()(wl_shm_pool* object) const { wl_shm_pool_destroy(object); }
void Destroy::operator()(wl_output* object) const { wl_output_destroy(object); }
void Destroy::operator()(wl_surface* object) const { wl_surface_destroy(object); }
void Destroy::operator()(wl_seat* object) const {
    releasable(object, 5) ? wl_seat_release(object) : wl_seat_destroy(object);
}
void Destroy::operator()(wl_pointer* object) const {
    releasable(object, 3) ? wl_pointer_release(object) : wl_pointer_destroy(object);
}
void Destroy::operator()(wl_keyboard* object) const {
    releasable(object, 3) ? wl_keyboard_release(object) : wl_keyboard_destroy(object);
}
void Destroy::operator()(xdg_wm_base* object) const { xdg_wm_base_destroy(object); }
void Destroy::operator()(xdg_surface* object) const { xdg_surface_destroy(object); }
void Destroy::operator()(xdg_toplevel* object) const { xdg_toplevel_destroy(object); }
void Destroy::operator()(zxdg_decoration_manager_v1* object) const {
    zxdg_decoration_manager_v1_destroy(object);
}
void Destroy::operator()(zxdg_toplevel_decoration_v1* object) const {
    zxdg_toplevel_decoration_v1_destroy(object);
}
void Destroy::operator()(wl_cursor_theme* object) const { wl_cursor_theme_destroy(object); }
void Destroy::operator()(wp_fractional_scale_manager_v1* object) const {
    wp_fractional_scale_manager_v1_destroy(object);
}
void Destroy::operator()(wp_fractional_scale_v1* object) const { wp_fractional_scale_v1_destroy(object); }
void Destroy::operator()(wp_viewporter* object) const { wp_viewporter_destroy(object); }
void Destroy::operator()(wp_viewport* object) const { wp_viewport_destroy(object); }

// The environment is read once here, so later changes to it do not alter this client's debug flag
// or scale override.
WaylandClient::WaylandClient(wl_display* display, std::string socketName)
    : d(display),
      socket(std::move(socketName)),
      debugDecoration(debugDecorationFlag()),
      override(scaleOverride()) {}

// Defaulted here and not in the header, because the unique_ptrs to Window and SeatInput need the
// complete types to delete them.
WaylandClient::~WaylandClient() = default;

// Reads the version from the bound compositor, so it must not be called before that global is
// bound.
bool WaylandClient::scalable() const {
    return wl_proxy_get_version(reinterpret_cast<wl_proxy*>(compositor.get())) >= 3;
}

// Finds out by trying: it duplicates the connection's own descriptor up to `count` times and
// closes the copies again. A count above 2 is probed as 2.
bool WaylandClient::descriptorsFree(int count) const {
    std::array<int, 2> probes{-1, -1};
    int opened = 0;
    for (; opened < std::min(count, 2); ++opened)
        if ((probes[opened] = fcntl(wl_display_get_fd(d), F_DUPFD_CLOEXEC, 0)) < 0) break;
    // The closes below may change errno, and callers report it, so the failed fcntl's value is
    // kept across them.
    const int error = errno;
    for (int i = 0; i < opened; ++i) close(probes[i]);
    errno = error;
    return opened == std::min(count, 2);
}

void WaylandClient::complain(const std::string& what) const {
    std::fprintf(stderr, "pellmark: the Wayland display %s: %s\n", socket.c_str(), what.c_str());
}

// A dead window stays in the map until it is closed, but lookups treat it as gone, so callers need
// no check of their own.
Window* WaylandClient::find(DisplayHandle handle) const {
    auto it = windows.find(handle);
    return it == windows.end() || it->second->dead ? nullptr : it->second.get();
}

Window* WaylandClient::windowOf(wl_surface* surface) const {
    if (!surface) return nullptr;
    auto* w = static_cast<Window*>(wl_surface_get_user_data(surface));
    // Looking the handle up again and comparing pointers also rejects a window marked dead, not
    // just a surface without user data.
    return w && find(w->handle) == w ? w : nullptr;
}

// Starting from 1 gives a usable scale even while no screen is known.
int WaylandClient::anyScreenScale() const {
    int scale = 1;
    for (const auto& o : outputs) scale = std::max(scale, o->scale);
    return std::clamp(scale, 1, kMaxScale);
}

int WaylandClient::screenScale(const Window& w) const {
    if (w.outputs.empty()) return anyScreenScale();
    int scale = 1;
    // The window holds only wl_output pointers, so the scales come from our own list; a screen
    // missing there counts as 1.
    for (const auto& o : outputs)
        if (w.outputs.contains(o->output.get())) scale = std::max(scale, o->scale);
    return std::clamp(scale, 1, kMaxScale);
}

// The override wins over anything the compositor has said. An override of 150 is kept as 150 where
// scales are fractional, if within the limits; elsewhere it becomes (150 + 60) / 120 = 1, thus
// 120.
int WaylandClient::startScale() const {
    if (override)
        return fractional() ? std::clamp(*override, kMinScaleUnits, kMaxScaleUnits)
                            : wholeScale(*override) * kScaleUnit;
    return screensScale();
}

int WaylandClient::screensScale() const {
    // Zero means no surface has been told a scale yet, so the screens' whole scales decide until
    // then.
    if (fractional() && lastPreferred) return lastPreferred;
    return anyScreenScale() * kScaleUnit;
}

// The result is what the window is really drawn at and may differ from `wanted`: before buffer
// scales it is one pixel per unit, whatever was asked.
int WaylandClient::windowScale(int wanted) const {
    if (fractional()) return std::clamp(wanted, kMinScaleUnits, kMaxScaleUnits);
    return scalable() ? wholeScale(wanted) * kScaleUnit : kScaleUnit;
}

void WaylandClient::damage(wl_surface* s, Rect r, int scale) const {
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(compositor.get())) >= 4) {
        wl_surface_damage_buffer(s, r.x, r.y, r.w, r.h);
        return;
    }
    // Rounding out keeps partly touched units in the damage: at scale 240, x 3 with width 4 spans
    // units 1.5 to 3.5, so units 1 to 4 are damaged. Rounding inward would leave changed pixels
    // unshown.
    const Rect units = unitsCovering(r, scale);
    wl_surface_damage(s, units.x, units.y, units.w, units.h);
}
