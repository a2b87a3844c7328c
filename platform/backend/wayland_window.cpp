// A Wayland window: xdg toplevel, decoration or our title bar, fixed size, drawing into buffers.
#include "platform/backend/wayland_window.h"

#include "platform/backend/wayland_scale.h"
#include "platform/backend/wayland_seats.h"
#include "platform/draw/font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The rectangle is in content coordinates and only the destination row moves down by top: {10, 5,
// 20, 2} with top 24 from a source 100 wide starts reading at pixel 510 and writing at row 29,
// pixel 10. Nothing is clipped, so r must lie inside both pictures.
void copyRows(const ShmBuffer& to, int top, Rect r, const uint32_t* from, size_t fromWidth) {
    for (int y = r.y; y < r.y + r.h; ++y)
        std::memcpy(to.row(top + y) + r.x,
                    from + static_cast<size_t>(y) * fromWidth + static_cast<size_t>(r.x),
                    static_cast<size_t>(r.w) * 4);
}

// The window's size in surface units, our bar included.
int surfaceWidth(const Window& w) { return surfaceUnits(w.width, w.scale); }
int surfaceHeight(const Window& w) { return surfaceUnits(w.height + w.bar.height, w.scale); }

// Not resizable: the smallest and the largest size are the window's, our bar included, in
// surface units.
void limitSize(Window& w) {
    // Counts the bar, so it has to run again whenever the size, the scale or the bar changes. The
    // limits are pending state and take effect with the surface's next commit.
    const int width = surfaceWidth(w), height = surfaceHeight(w);
    xdg_toplevel_set_min_size(w.toplevel.get(), width, height);
    xdg_toplevel_set_max_size(w.toplevel.get(), width, height);
}

// Draws into barPixels and leaves the copying to drawWindow. Before the first present drawWindow
// returns at once; barDamaged and the book then keep the change until content arrives.
void redrawBar(Window& w) {
    if (w.bar.height <= 0) return;
    drawTitleBar(w.barPixels, w.title, w.closePressed, w.bar.scale);
    w.barDamaged = true;
    w.book.barChanged();
    drawWindow(w, nullptr, {});
}

// At each configure: our bar where the compositor did not agree to frame the window.
void decideFrame(Window& w) {
    // Without a decoration object, or while offeredMode is still 0, the bar is ours.
    const bool server = w.decoration && w.offeredMode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
    const Window::Frame frame = server ? Window::Frame::Server : Window::Frame::Ours;
    // Most configures change nothing here; going on would have reshape drop the buffers for no
    // reason.
    if (frame == w.frame) return;
    // Read before w.frame is overwritten below.
    const bool first = w.frame == Window::Frame::Undecided;
    if (first && w.client->debugDecoration)
        std::fprintf(stderr, "decorations: %s\n", server ? "server" : "ours");
    w.frame = frame;
    // Set before reshape, which tells from the bar's height whether the window has one.
    w.bar =
        server ? TitleBar{w.width, 0, wholeScale(w.scale)} : TitleBar::atScale(w.width, w.height, w.scale);
    reshape(w, w.width, w.height);
    // A frame that changes later needs the content shown again below or without our bar.
    if (!first) w.client->queue.push_back(news(DisplayEvent::Expose, w.handle, {0, 0, w.width, w.height}));
}

// --- The compositor's events ---

void surfaceEnter(void* data, wl_surface*, wl_output* output) {
    auto* w = static_cast<Window*>(data);
    w->outputs.insert(output);
    followScreens(*w);
}

// When the last screen is left, a window without a fractional scale keeps the scale it has:
// followScreens asks for nothing while outputs is empty.
void surfaceLeave(void* data, wl_surface*, wl_output* output) {
    auto* w = static_cast<Window*>(data);
    w->outputs.erase(output);
    followScreens(*w);
}

// The acknowledgement goes out before any commit that answers this configure. The decoration's
// mode event comes ahead of it, so decideFrame finds offeredMode up to date.
void configure(void* data, xdg_surface* shell, uint32_t serial) {
    auto* w = static_cast<Window*>(data);
    xdg_surface_ack_configure(shell, serial);
    w->configured = true;
    decideFrame(*w);
}

// Only passes the wish on; the window stays until the toolkit acts. A dead window was already
// reported as destroyed and must send nothing more.
void closeRequest(void* data, xdg_toplevel*) {
    auto* w = static_cast<Window*>(data);
    if (!w->dead) w->client->queue.push_back(news(DisplayEvent::CloseRequest, w->handle));
}

// Only remembered here: the configure of the xdg_surface that follows puts it into effect.
void decorationMode(void* data, zxdg_toplevel_decoration_v1*, uint32_t mode) {
    static_cast<Window*>(data)->offeredMode = mode;
}

void preferredScaleChanged(void* data, wp_fractional_scale_v1*, uint32_t scale) {
    auto* w = static_cast<Window*>(data);
    w->preferred = preferredScale(scale);
    w->client->lastPreferred = w->preferred;
    followScreens(*w);
}

// The book hears of the release even for a dead window. Content that had to wait goes back to the
// toolkit as Expose events, since only it can draw it; the bar is ours, so it is drawn here
// directly.
void release(void* data, wl_buffer*) {
    auto* b = static_cast<ShmBuffer*>(data);
    Window& w = *static_cast<Window*>(b->owner);
    BufferBook::Owed owed = w.book.released(b->slot);
    if (w.dead) return;
    for (const Rect& r : owed.areas) w.client->queue.push_back(news(DisplayEvent::Expose, w.handle, r));
    if (owed.bar) drawWindow(w, nullptr, {});
}

constexpr wl_surface_listener kSurfaceListener{.enter = guarded<surfaceEnter>,
                                               .leave = guarded<surfaceLeave>};
constexpr xdg_surface_listener kShellListener{.configure = guarded<configure>};
// The sizes the compositor suggests are ignored because the window's size is fixed; the frame is
// decided in the xdg_surface's configure.
constexpr xdg_toplevel_listener kToplevelListener{.configure = ignore,
                                                  .close = guarded<closeRequest>,
                                                  .configure_bounds = ignore,
                                                  .wm_capabilities = ignore};
constexpr zxdg_toplevel_decoration_v1_listener kDecorationListener{.configure = decorationMode};
constexpr wl_buffer_listener kBufferListener{.release = guarded<release>};
constexpr wp_fractional_scale_v1_listener kFractionalScaleListener{.preferred_scale =
                                                                       guarded<preferredScaleChanged>};

}  // namespace

// 0 or a negative side becomes 1, and anything above kMaxSide becomes kMaxSide.
int windowSide(int side) { return std::clamp(side, 1, kMaxSide); }

void createWindow(WaylandClient& client, const WindowSpec& wanted) {
    auto owned = std::make_unique<Window>();
    Window& w = *owned;
    w.client = &client;
    w.handle = client.nextHandle++;
    w.width = windowSide(wanted.width);
    w.height = windowSide(wanted.height);
    w.title = wanted.title;
    w.scale = client.windowScale(wanted.scale);
    // The toolkit is taken to know this scale already, so followScreens asks only once another one
    // is wanted.
    w.announced = w.scale;
    w.bar = {w.width, 0, wholeScale(w.scale)};
    // Moving the pointer leaves the Window where it is, so w and the address given to the
    // listeners stay valid.
    client.windows[w.handle] = std::move(owned);
    w.surface.reset(made(wl_compositor_create_surface(client.compositor.get())));
    wl_surface_add_listener(w.surface.get(), &kSurfaceListener, &w);
    w.shell.reset(made(xdg_wm_base_get_xdg_surface(client.wmBase.get(), w.surface.get())));
    w.toplevel.reset(made(xdg_surface_get_toplevel(w.shell.get())));
    wl_surface_set_user_data(w.surface.get(), &w);
    xdg_surface_add_listener(w.shell.get(), &kShellListener, &w);
    xdg_toplevel_add_listener(w.toplevel.get(), &kToplevelListener, &w);
    xdg_toplevel_set_title(w.toplevel.get(), w.title.c_str());
    xdg_toplevel_set_app_id(w.toplevel.get(), "pellmark");
    if (Window* parent = client.find(wanted.parent))
        xdg_toplevel_set_parent(w.toplevel.get(), parent->toplevel.get());
    // This only asks for a server-side frame. The answer arrives in decorationMode, and without a
    // manager offeredMode stays 0.
    if (client.decorationManager) {
        w.decoration.reset(made(zxdg_decoration_manager_v1_get_toplevel_decoration(
            client.decorationManager.get(), w.toplevel.get())));
        zxdg_toplevel_decoration_v1_add_listener(w.decoration.get(), &kDecorationListener, &w);
        zxdg_toplevel_decoration_v1_set_mode(w.decoration.get(),
                                             ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    if (client.fractional()) {
        w.fractionalScale.reset(made(wp_fractional_scale_manager_v1_get_fractional_scale(
            client.fractionalScales.get(), w.surface.get())));
        wp_fractional_scale_v1_add_listener(w.fractionalScale.get(), &kFractionalScaleListener, &w);
        w.viewport.reset(made(wp_viewporter_get_viewport(client.viewporter.get(), w.surface.get())));
    }
    // The bar's height is still 0 here; if the bar turns out to be ours, decideFrame sets the
    // limits again through reshape.
    limitSize(w);
    // The first commit carries no buffer: it asks for the configure that lets the surface show.
    wl_surface_commit(w.surface.get());
}

bool makeBuffers(Window& w, std::string* why) {
    for (int i = 0; i < kBuffers; ++i) {
        std::unique_ptr<ShmBuffer>& b = w.buffers[static_cast<size_t>(i)];
        try {
            b = makeShmBuffer(*w.client, w.width, w.height + w.bar.height, &kBufferListener, why);
        } catch (const std::bad_alloc&) {
            *why = "out of memory";
        }
        // Failing on the first buffer is a failure, failing on the second is not: the window then
        // lives with one, and *why may be filled although the result is true.
        if (!b) return i > 0;
        b->slot = i;
        b->owner = &w;
        // A new buffer holds none of the content yet, so all of it is entered in the book.
        w.book.added(i, {0, 0, w.width, w.height});
    }
    return true;
}

// Uses w.scale as it stands, so a new scale must be stored before the call. The bar is renewed
// before limitSize, which counts its height.
void reshape(Window& w, int width, int height) {
    w.width = width;
    w.height = height;
    if (w.bar.height > 0) {
        w.bar = TitleBar::atScale(width, height, w.scale);
        w.barPixels.resize(w.bar.width, w.bar.height, 0);
        drawTitleBar(w.barPixels, w.title, w.closePressed, w.bar.scale);
    } else {
        w.bar = {width, 0, wholeScale(w.scale)};
    }
    limitSize(w);
    for (auto& b : w.buffers) b.reset();
    // The book must forget the buffers along with their slots; otherwise drawWindow would look for
    // a front buffer that is gone.
    w.book.dropped();
}

void drawWindow(Window& w, const Canvas* canvas, std::span<const Rect> fresh) {
    if (!canvas && w.book.front() < 0) return;  // the first present draws the bar too
    // Slot 0 speaks for both, as makeBuffers fills them in order and reshape drops them together.
    // A window left with one buffer therefore tries for a second only after the next reshape.
    if (std::string why; !w.buffers[0] && !makeBuffers(w, &why)) {
        noMemoryFor(w, why);
        return;
    }
    // With a single buffer (memory was short) no release may ever come: a compositor that reads
    // shared memory as it repaints keeps the buffer until another replaces it. The one buffer is
    // then drawn into while shown, and the commit's damage has it read again; a repaint in the
    // middle shows the change half made for a frame.
    const int slot = w.book.pick();
    if (slot < 0) {
        // Both are the compositor's: once one comes back, the toolkit shows these areas again.
        w.book.owe(fresh, !canvas);
        return;
    }
    const ShmBuffer& b = *w.buffers[static_cast<size_t>(slot)];
    const ShmBuffer* front =
        w.book.front() >= 0 ? w.buffers[static_cast<size_t>(w.book.front())].get() : nullptr;
    const int top = w.bar.height;
    // First the buffer catches up on what it missed. The canvas has the current content; without
    // one it is copied from the front buffer, unless this is the front buffer itself, which is
    // already current.
    for (const Rect& r : w.book.stale(slot)) {
        if (canvas)
            copyRows(b, top, r, canvas->pixels.data(), static_cast<size_t>(canvas->width));
        else if (front != &b)
            copyRows(b, top, r, front->row(top), static_cast<size_t>(front->width));
    }
    // Without a canvas, fresh must be empty, as the callers here ensure with {}.
    for (const Rect& r : fresh)
        copyRows(b, top, r, canvas->pixels.data(), static_cast<size_t>(canvas->width));
    if (w.book.barStale(slot) && top > 0)
        copyRows(b, 0, {0, 0, w.width, top}, w.barPixels.pixels.data(), w.width);

    wl_surface* s = w.surface.get();
    // Asked before committed() below updates the book.
    const bool whole = w.book.whole();
    // Where scales are fractional the buffer is drawn at the scale and the viewport shows it at
    // the surface's size; else the buffer scale is the window's whole scale.
    if (whole && w.client->scalable()) wl_surface_set_buffer_scale(s, w.viewport ? 1 : w.scale / kScaleUnit);
    // Scale and destination persist on the surface, so they are sent only with a whole redraw. At
    // scale 180, a buffer 300 pixels wide is shown 200 units wide.
    if (whole && w.viewport) wp_viewport_set_destination(w.viewport.get(), surfaceWidth(w), surfaceHeight(w));
    wl_surface_attach(s, b.buffer, 0, 0);
    if (whole) {
        w.client->damage(s, {0, 0, w.width, w.height + top}, w.scale);
    } else {
        // The stale areas need no damage: the screen already shows them from the front buffer.
        // Fresh areas are in content coordinates and move down by the bar's height.
        for (const Rect& r : fresh) w.client->damage(s, {r.x, r.y + top, r.w, r.h}, w.scale);
        if (w.barDamaged) w.client->damage(s, {0, 0, w.width, top}, w.scale);
    }
    wl_surface_commit(s);
    w.barDamaged = false;
    w.book.committed(slot, fresh);
}

void setWindowTitle(Window& w, const std::string& title) {
    w.title = title;
    xdg_toplevel_set_title(w.toplevel.get(), title.c_str());
    redrawBar(w);
}

void showClosePressed(Window& w, bool pressed) {
    w.closePressed = pressed;
    redrawBar(w);
}

// A second call does nothing, so Destroyed is queued at most once.
void noMemoryFor(Window& w, const std::string& why) {
    if (w.dead) return;
    WaylandClient& client = *w.client;
    client.complain("the window \"" + w.title + "\" closes: no buffer for its pixels: " + why);
    w.dead = true;
    forgetWindowInSeats(client, w.handle);
    // Committing a null buffer takes the window off the screen.
    wl_surface_attach(w.surface.get(), nullptr, 0, 0);
    wl_surface_commit(w.surface.get());
    // Events still waiting for this window go first, so that Destroyed is the only one the toolkit
    // finds for it.
    std::erase_if(client.queue, [&w](const DisplayEvent& e) { return e.window == w.handle; });
    try {
        client.queue.push_back(news(DisplayEvent::Destroyed, w.handle));
    } catch (const std::bad_alloc&) {
        handlerOutOfMemory = true;  // the toolkit cannot even be told: the run ends with a line
    }
}

// Screens have whole scales, so 2 becomes 240 in 120ths. Until a preferred scale arrives, a
// fractional window makes do with screensScale().
int wantedScale(const Window& w) {
    if (w.fractionalScale) return w.preferred ? w.preferred : w.client->screensScale();
    return w.client->screenScale(w) * kScaleUnit;
}

void followScreens(Window& w) {
    WaylandClient& client = *w.client;
    const int scale = wantedScale(w);
    // Ahead of the returns below, so the cursor follows even when the window's own scale is fixed
    // or not yet known.
    showCursorsOver(client, w.handle, scale);
    if (client.override) return;
    if (w.fractionalScale ? !w.preferred : !client.scalable() || w.outputs.empty()) return;
    // Compared with the scale last asked for, not with w.scale, which does not change here:
    // repeated events before the toolkit reacts then queue no second Rescale.
    if (scale == w.announced) return;
    w.announced = scale;
    DisplayEvent event = news(DisplayEvent::Rescale, w.handle);
    event.scale = scale;
    client.queue.push_back(event);
}
