// A Wayland window: its surface and xdg toplevel, its frame (the compositor's or our title bar),
// its buffers, and the screens it is on.
#pragma once

#include "platform/backend/title_bar.h"
#include "platform/backend/wayland_buffers.h"
#include "platform/backend/wayland_client.h"
#include "platform/draw/canvas.h"

#include <array>
#include <memory>
#include <set>
#include <span>
#include <string>

struct Window {
    enum class Frame { Undecided, Server, Ours };

    WaylandClient* client = nullptr;
    DisplayHandle handle = 0;
    int width = 0;  // the content's pixels, as the toolkit sees them
    int height = 0;
    int scale = kScaleUnit;        // 120ths of a buffer pixel per surface unit (point)
    int announced = 0;             // the scale last asked of the toolkit; 0 for none
    int preferred = 0;             // the compositor's preferred scale for the surface; 0 none yet
    std::set<wl_output*> outputs;  // the screens the surface is on
    std::string title;
    // Destroyed in reverse: the buffers, then the decoration and role objects before their surface.
    Owned<wl_surface> surface;
    Owned<xdg_surface> shell;
    Owned<xdg_toplevel> toplevel;
    Owned<zxdg_toplevel_decoration_v1> decoration;
    // Where scales are fractional: the compositor's preferred scale, and the viewport that shows
    // the buffer (pixels at the scale) at the surface's size.
    Owned<wp_fractional_scale_v1> fractionalScale;
    Owned<wp_viewport> viewport;
    bool configured = false;
    uint32_t offeredMode = 0;  // the decoration mode the compositor last configured; 0 none
    Frame frame = Frame::Undecided;
    TitleBar bar;  // height 0 while the compositor frames the window
    Canvas barPixels;
    bool closePressed = false;
    bool barDamaged = false;                                   // the bar changed since the last commit
    std::array<std::unique_ptr<ShmBuffer>, kBuffers> buffers;  // the content below our bar
    BufferBook book;
    bool dead = false;  // no memory for its pixels: hidden, and reported to the toolkit as destroyed
};

// The clamp of a side the toolkit asks for.
int windowSide(int side);

// The window's objects, its first commit asking for the configure that lets it show; throws
// std::bad_alloc where libwayland or we have no memory. The window is known by its handle from
// the start (client.nextHandle), so that closing it cleans up whatever was made.
void createWindow(WaylandClient& client, const WindowSpec& wanted);
// Two buffers where memory allows, else one: each drawing then waits until the compositor gives
// it back. False and the reason in *why where not even one can be had.
bool makeBuffers(Window& w, std::string* why);
// A new size in pixels: our bar follows, the old buffers go; the next present brings new ones.
void reshape(Window& w, int width, int height);
// Brings a free buffer up to date, adds the fresh areas of the canvas and commits it, damaging
// only what changed. Without a canvas only our bar changed: the rest comes from the front buffer.
void drawWindow(Window& w, const Canvas* canvas, std::span<const Rect> fresh);
void setWindowTitle(Window& w, const std::string& title);
// Our close gadget drawn pressed or raised.
void showClosePressed(Window& w, bool pressed);
// No memory for a window that is already shown: it goes from the screen with one line, and the
// toolkit hears that it was destroyed. Never a window that stays but shows nothing new.
void noMemoryFor(Window& w, const std::string& why = "out of memory");
// The window's screens, their scale or its preferred scale changed: the cursor over it is shown
// at that scale, and the toolkit is asked once to draw at it. PELLMARK_SCALE fixes the window's
// scale instead, not the cursor's. Where the compositor tells preferred scales, they alone
// count.
void followScreens(Window& w);
// The scale (120ths) the window shows best at: its preferred one where scales are fractional,
// else the largest of its screens' whole scales.
int wantedScale(const Window& w);
