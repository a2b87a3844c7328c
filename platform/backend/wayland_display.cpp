// The Wayland back end's connection and its seam to the toolkit: the globals bound, screens and
// their scales followed, the read protocol, lost connections named; windows, buffers, seats and
// the cursor have files of their own.
#include "platform/backend/wayland_display.h"

#include "platform/backend/wayland_client.h"
#include "platform/backend/wayland_reasons.h"
#include "platform/backend/wayland_seats.h"
#include "platform/backend/wayland_window.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// What is sent goes out before the socket closes: the compositor then sees our objects go.
struct Disconnect {
    void operator()(wl_display* display) const {
        wl_display_flush(display);
        wl_display_disconnect(display);
    }
};
using Connection = std::unique_ptr<wl_display, Disconnect>;

constexpr int kConfigureTries = 100;  // round trips to wait for a new window's first configure

std::string socketName() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name && *name ? name : "wayland-0";
}

// libwayland's log, one line each on stderr after our prefix. While connecting the lines are kept
// for the error instead: a compositor that cannot be reached may leave X to take over, and then
// they say nothing that matters. A protocol error's line is kept too: its message goes into the
// line that reports the lost connection.
std::vector<std::string>* gatheredLog = nullptr;
std::string protocolErrorText;

void logLine(const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    try {
        const std::string line = oneLogLine(text);
        if (gatheredLog) {
            gatheredLog->push_back(line);
            return;
        }
        if (std::string message = protocolErrorMessage(line); !message.empty()) {
            protocolErrorText = std::move(message);
            return;
        }
        std::fprintf(stderr, "pellmark: libwayland: %s\n", line.c_str());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "pellmark: libwayland: %s", text);
    }
}

class WaylandDisplay final : public Display {
public:
    WaylandDisplay(Connection connection, std::string socket)
        : connection_(std::move(connection)), d_(connection_.get()), c_(d_, std::move(socket)) {}

    // Binds the globals; false and one line in *error where windows cannot be made.
    bool start(std::string* error) {
        c_.registry.reset(wl_display_get_registry(d_));
        if (!c_.registry) return failed(error, "cannot be asked for its globals: out of memory");
        wl_registry_add_listener(c_.registry.get(), &kRegistryListener, this);
        if (wl_display_roundtrip(d_) < 0 || lost()) return failed(error, "does not answer: " + lostReason());
        std::string missing;
        for (auto [present, interface] : {std::pair{bool(c_.compositor), wl_compositor_interface.name},
                                          std::pair{bool(c_.shm), wl_shm_interface.name},
                                          std::pair{bool(c_.wmBase), xdg_wm_base_interface.name}})
            if (!present) missing += std::string(missing.empty() ? "" : ", ") + interface;
        if (!missing.empty()) return failed(error, "offers no " + missing + ": windows cannot be made");
        // The screens' scales arrive after they are bound.
        if (!c_.outputs.empty() && (wl_display_roundtrip(d_) < 0 || lost()))
            return failed(error, "does not answer: " + lostReason());
        return true;
    }

    // PELLMARK_SCALE, else the last preferred scale a surface was told where the compositor
    // tells them, else the largest scale of the screens we know: the screen a new window will
    // show on is not known before it shows, and it says so then (Rescale).
    int scaleFor(int, int) override {
        if (!c_.scalable() && !c_.fractional()) return kScaleUnit;
        return c_.startScale();
    }

    // Fails with one line on stderr saying why: the toolkit only says that no window opened.
    DisplayHandle openWindow(const WindowSpec& wanted) override {
        if (lost()) {
            c_.complain("cannot open a window: " + lostReason());
            return 0;
        }
        const DisplayHandle handle = c_.nextHandle;  // what createWindow() names the window, also if it fails
        try {
            createWindow(c_, wanted);
            Window& w = *c_.find(handle);
            for (int i = 0; !w.configured && i < kConfigureTries; ++i)
                if (wl_display_roundtrip(d_) < 0) break;
            std::string why, memory;
            if (lost())
                why = lostReason();
            else if (!w.configured)
                why = "the compositor did not configure it";
            // A window already asked to draw at another scale (its preferred one came with the
            // configure) gets its buffers at that scale, with its first present.
            else if (w.announced == w.scale && !makeBuffers(w, &memory))
                why = "no buffer for its pixels: " + memory;
            if (why.empty()) return handle;
            c_.complain("cannot open a window: " + why);
        } catch (const std::bad_alloc&) {
            c_.complain("cannot open a window: out of memory");
        }
        closeWindow(handle);
        return 0;
    }

    void closeWindow(DisplayHandle handle) override {
        auto it = c_.windows.find(handle);
        if (it == c_.windows.end()) return;
        forgetWindowInSeats(c_, handle);
        std::erase_if(c_.queue, [handle](const DisplayEvent& e) { return e.window == handle; });
        c_.windows.erase(it);
    }

    // A client cannot raise its windows on Wayland; the compositor decides what comes to the front.
    void raiseWindow(DisplayHandle) override {}

    void setTitle(DisplayHandle handle, const std::string& title) override {
        Window* w = c_.find(handle);
        if (!w || lost()) return;
        try {
            setWindowTitle(*w, title);
        } catch (const std::bad_alloc&) {
            noMemoryFor(*w);
        }
    }

    // Nothing shows the new size before the toolkit presents the whole window again.
    void resizeWindow(DisplayHandle handle, int width, int height, int scale) override {
        Window* w = c_.find(handle);
        if (!w || lost()) return;
        try {
            w->scale = c_.windowScale(scale);
            reshape(*w, windowSide(width), windowSide(height));
        } catch (const std::bad_alloc&) {
            noMemoryFor(*w);
        }
    }

    void present(DisplayHandle handle, const Canvas& canvas, std::span<const Rect> areas) override {
        Window* w = c_.find(handle);
        if (!w || !w->configured || lost() || canvas.width <= 0 || canvas.height <= 0) return;
        try {
            if (canvas.width != w->width || canvas.height != w->height)
                reshape(*w, canvas.width, canvas.height);
            std::vector<Rect> shown;
            for (const Rect& r : areas)
                if (Rect part = intersect(r, canvas.bounds()); !part.empty()) shown.push_back(part);
            if (!shown.empty()) drawWindow(*w, &canvas, shown);
        } catch (const std::bad_alloc&) {
            noMemoryFor(*w);
        }
    }

    int descriptor() const override { return wl_display_get_fd(d_); }

    // What the socket cannot take now (EAGAIN) stays in libwayland's buffer; until a flush sends
    // all of it, the toolkit's sleep also wakes when the socket can be written.
    void flush() override {
        if (lost()) {
            wantsWrite_ = false;
            return;
        }
        const int sent = wl_display_flush(d_);
        wantsWrite_ = sent < 0 && errno == EAGAIN;
    }

    bool wantsWrite() const override { return wantsWrite_ && !lost(); }
    void descriptorReadable() override { unread_ = true; }

    void sync() override {
        if (!lost()) wl_display_roundtrip(d_);
    }

    // Reads the socket only when nothing is queued and the socket may hold something, and then
    // without blocking, as wl_display's own read protocol asks of a program that polls the
    // descriptor itself.
    bool nextEvent(DisplayEvent& event) override {
        if (c_.queue.empty() && !lost()) readEvents();
        if (c_.queue.empty()) return false;
        event = c_.queue.front();
        c_.queue.pop_front();
        return true;
    }

    bool lost() const override { return handlerOutOfMemory || wl_display_get_error(d_) != 0; }
    std::string name() const override { return "Wayland display " + c_.socket; }

    std::string lostReason() const override {
        if (handlerOutOfMemory) return "out of memory for the compositor's news";
        const int error = wl_display_get_error(d_);
        const wl_interface* interface = nullptr;
        uint32_t id = 0;
        const uint32_t code = error == EPROTO ? wl_display_get_protocol_error(d_, &interface, &id) : 0;
        std::string reason =
            lostConnectionReason(error, interface ? interface->name : nullptr, id, code, protocolErrorText);
        // A descriptor the compositor sent (a keymap) that the process had no room for shows as a
        // malformed message; the real cause is the limit on open files.
        if (error != EPROTO && !c_.descriptorsFree(1) && errno == EMFILE)
            reason += "; no file descriptor is left: " + std::string(std::strerror(EMFILE));
        return reason;
    }

private:
    bool failed(std::string* error, const std::string& why) {
        if (error) *error = "the Wayland display " + c_.socket + " " + why;
        return false;
    }

    // The read protocol: events already read are dispatched first; the socket is read only
    // when it has something, never blocking. Handlers may send requests (a pong, a configure's
    // ack, a commit after a release): they go out now, not after the next sleep.
    void readEvents() {
        while (wl_display_prepare_read(d_) != 0)
            if (wl_display_dispatch_pending(d_) < 0) return;
        pollfd socket{wl_display_get_fd(d_), POLLIN, 0};
        if (unread_ && poll(&socket, 1, 0) > 0) {
            if (wl_display_read_events(d_) < 0) return;
        } else {
            unread_ = false;
            wl_display_cancel_read(d_);
        }
        if (wl_display_dispatch_pending(d_) < 0) return;
        flush();
    }

    // --- The compositor's events ---

    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version) {
        WaylandClient& c = static_cast<WaylandDisplay*>(data)->c_;
        const std::string_view is(interface);
        // A bind libwayland has no memory for leaves the global unbound, as if it were not offered.
        auto bind = [&](const wl_interface& wanted, uint32_t upTo) {
            return wl_registry_bind(registry, name, &wanted, std::min(version, upTo));
        };
        if (is == wl_compositor_interface.name && !c.compositor) {
            c.compositor.reset(static_cast<wl_compositor*>(bind(wl_compositor_interface, 4)));
        } else if (is == wl_shm_interface.name && !c.shm) {
            c.shm.reset(static_cast<wl_shm*>(bind(wl_shm_interface, 1)));
        } else if (is == xdg_wm_base_interface.name && !c.wmBase) {
            c.wmBase.reset(static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, 1)));
            if (c.wmBase) xdg_wm_base_add_listener(c.wmBase.get(), &kWmBaseListener, &c);
        } else if (is == zxdg_decoration_manager_v1_interface.name && !c.decorationManager) {
            c.decorationManager.reset(
                static_cast<zxdg_decoration_manager_v1*>(bind(zxdg_decoration_manager_v1_interface, 1)));
        } else if (is == wp_fractional_scale_manager_v1_interface.name && !c.fractionalScales) {
            c.fractionalScales.reset(static_cast<wp_fractional_scale_manager_v1*>(
                bind(wp_fractional_scale_manager_v1_interface, 1)));
        } else if (is == wp_viewporter_interface.name && !c.viewporter) {
            c.viewporter.reset(static_cast<wp_viewporter*>(bind(wp_viewporter_interface, 1)));
        } else if (is == wl_output_interface.name) {
            auto o = std::make_unique<Output>();
            o->client = &c;
            o->name = name;
            o->output.reset(made(static_cast<wl_output*>(bind(wl_output_interface, 2))));
            wl_output_add_listener(o->output.get(), &kOutputListener, o.get());
            c.outputs.push_back(std::move(o));
        } else if (is == wl_seat_interface.name) {
            addSeat(c, registry, name, version);
        }
    }

    // A screen went away: windows that were on it may now show best at another scale. A seat
    // went away: its press in progress ends, and its devices and the seat are released.
    static void globalRemove(void* data, wl_registry*, uint32_t name) {
        WaylandClient& c = static_cast<WaylandDisplay*>(data)->c_;
        if (removeSeat(c, name)) return;
        auto it = std::find_if(c.outputs.begin(), c.outputs.end(),
                               [name](const auto& o) { return o->name == name; });
        if (it == c.outputs.end()) return;
        wl_output* gone = (*it)->output.get();
        for (auto& [handle, w] : c.windows)
            if (w->outputs.erase(gone)) followScreens(*w);
        c.outputs.erase(it);
    }

    // A screen's scale changes rarely (the user's setting); the windows on it follow.
    static void outputScale(void* data, wl_output* output, int32_t scale) {
        auto* o = static_cast<Output*>(data);
        o->scale = std::clamp(scale, 1, kMaxScale);
        for (auto& [handle, w] : o->client->windows)
            if (w->outputs.contains(output)) followScreens(*w);
    }

    static constexpr wl_registry_listener kRegistryListener{.global = guarded<global>,
                                                            .global_remove = guarded<globalRemove>};
    static constexpr wl_output_listener kOutputListener{.geometry = ignore,
                                                        .mode = ignore,
                                                        .done = ignore,
                                                        .scale = guarded<outputScale>,
                                                        .name = ignore,
                                                        .description = ignore};
    static constexpr xdg_wm_base_listener kWmBaseListener{
        .ping = [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }};

    Connection connection_;  // first in, last out: every object below belongs to it
    wl_display* d_;
    bool wantsWrite_ = false;  // the last flush left requests that the socket did not take
    bool unread_ = true;       // the socket may hold what has not been read
    WaylandClient c_;
};

}  // namespace

std::unique_ptr<Display> openWaylandDisplay(std::string* error) {
    const std::string socket = socketName();
    // Until the connection is made, what libwayland logs goes into the error instead.
    std::vector<std::string> log;
    gatheredLog = &log;
    wl_log_set_handler_client(logLine);
    errno = 0;
    Connection connection(wl_display_connect(nullptr));
    const int connectError = errno;
    gatheredLog = nullptr;
    if (!connection) {
        std::string why = connectError ? std::strerror(connectError) : "no reason given";
        if (!log.empty()) why = log.back();
        if (error) *error = "cannot reach the Wayland display " + socket + ": " + why;
        return nullptr;
    }
    try {
        auto display = std::make_unique<WaylandDisplay>(std::move(connection), socket);
        if (!display->start(error)) return nullptr;
        return display;
    } catch (const std::bad_alloc&) {
        if (error) *error = "the Wayland display " + socket + " cannot be used: out of memory";
        return nullptr;
    }
}
