// What every part of the Wayland back end shares: owned objects, guards for libwayland's handlers,
// and the client's state (the bound globals, screens, seats, windows, the news for the toolkit).
#pragma once

#include "platform/backend/display.h"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

// Every Wayland object is owned: it goes with its proper destroy request. Seats and input devices
// have a release request from a version on; before it, only our side goes.
struct Destroy {
    void operator()(wl_registry* object) const;
    void operator()(wl_compositor* object) const;
    void operator()(wl_shm* object) const;
    void operator()(wl_shm_pool* object) const;
    void operator()(wl_output* object) const;
    void operator()(wl_surface* object) const;
    void operator()(wl_seat* object) const;
    void operator()(wl_pointer* object) const;
    void operator()(wl_keyboard* object) const;
    void operator()(xdg_wm_base* object) const;
    void operator()(xdg_surface* object) const;
    void operator()(xdg_toplevel* object) const;
    void operator()(zxdg_decoration_manager_v1* object) const;
    void operator()(zxdg_toplevel_decoration_v1* object) const;
    void operator()(wl_cursor_theme* object) const;
    void operator()(wp_fractional_scale_manager_v1* object) const;
    void operator()(wp_fractional_scale_v1* object) const;
    void operator()(wp_viewporter* object) const;
    void operator()(wp_viewport* object) const;
};
template <class T>
using Owned = std::unique_ptr<T, Destroy>;

// Handlers for the events we take no interest in, whatever their arguments.
constexpr auto ignore = [](auto...) {};

// libwayland calls our handlers from C: an exception must not unwind through it. A failed
// allocation in a handler ends the connection's use instead (lost(), with the reason).
inline bool handlerOutOfMemory = false;

template <auto Handler>
struct Guarded;
template <class... Args, void (*Handler)(Args...)>
struct Guarded<Handler> {
    static void call(Args... args) noexcept {
        try {
            Handler(args...);
        } catch (const std::bad_alloc&) {
            handlerOutOfMemory = true;
        }
    }
};
template <auto Handler>
constexpr auto guarded = Guarded<Handler>::call;

// Checks a proxy libwayland made: null where it had no memory for it.
template <class T>
T* made(T* proxy) {
    if (!proxy) throw std::bad_alloc();
    return proxy;
}

inline DisplayEvent news(DisplayEvent::Kind kind, DisplayHandle window, Rect area = {}) {
    DisplayEvent event;
    event.kind = kind;
    event.window = window;
    event.area = area;
    return event;
}

// Buffers here are drawn at whole scales: the seam's scale (120ths) to the nearest one.
inline int wholeScale(int units) { return std::clamp((units + kScaleUnit / 2) / kScaleUnit, 1, kMaxScale); }

struct Window;
struct SeatInput;
struct WaylandClient;

// A screen and its scale.
struct Output {
    WaylandClient* client = nullptr;
    uint32_t name = 0;  // the registry's
    Owned<wl_output> output;
    int scale = 1;
};

using CursorTheme = Owned<wl_cursor_theme>;

// The state of one connection. Members go in reverse: windows and seats before the globals
// they were made from.
struct WaylandClient {
    WaylandClient(wl_display* display, std::string socketName);
    ~WaylandClient();
    WaylandClient(const WaylandClient&) = delete;
    WaylandClient& operator=(const WaylandClient&) = delete;

    wl_display* d;
    std::string socket;
    bool debugDecoration;
    Owned<wl_registry> registry;
    Owned<wl_compositor> compositor;
    Owned<wl_shm> shm;
    Owned<xdg_wm_base> wmBase;
    Owned<zxdg_decoration_manager_v1> decorationManager;
    Owned<wp_fractional_scale_manager_v1> fractionalScales;
    Owned<wp_viewporter> viewporter;
    std::map<int, CursorTheme> cursorThemes;  // by size in pixels; each owns its cursors' buffers
    std::vector<std::unique_ptr<SeatInput>> seats;
    std::vector<std::unique_ptr<Output>> outputs;
    const std::optional<int> override;  // PELLMARK_SCALE, in 120ths
    int lastPreferred = 0;              // the last preferred scale a surface was told; 0 none
    std::map<DisplayHandle, std::unique_ptr<Window>> windows;
    DisplayHandle nextHandle = 1;
    std::deque<DisplayEvent> queue;  // news for the toolkit, in the order it came

    // Buffer scales came with version 3 of the compositor.
    bool scalable() const;
    // The compositor tells each surface its preferred scale in 120ths, and viewports show
    // buffers of any size: windows are drawn at fractional scales.
    bool fractional() const { return fractionalScales && viewporter; }
    // The scale (120ths) windows are drawn at before the compositor says: PELLMARK_SCALE, else
    // screensScale().
    int startScale() const;
    // The last preferred scale heard where scales are fractional, else the largest of the
    // screens' whole scales (120ths): what a surface not yet told its own shows best at.
    int screensScale() const;
    // The scale (120ths) a window is drawn at when the toolkit asks for `wanted`: any where
    // scales are fractional, else the nearest whole one (one pixel per unit before buffer scales).
    int windowScale(int wanted) const;
    // Whether the process can open `count` more descriptors now.
    bool descriptorsFree(int count) const;
    void complain(const std::string& what) const;
    // A window that is open and shown; null for others and for destroyed ones.
    Window* find(DisplayHandle handle) const;
    // Our window behind a surface the compositor names; null for others and for destroyed ones.
    Window* windowOf(wl_surface* surface) const;
    // The largest scale of the screens we know.
    int anyScreenScale() const;
    // The largest scale of the screens the window is on, or of all we know before it shows.
    int screenScale(const Window& w) const;
    // Areas are in buffer pixels at the scale (120ths); before version 4 damage is given in
    // surface units, rounded out.
    void damage(wl_surface* s, Rect r, int scale = kScaleUnit) const;
};
