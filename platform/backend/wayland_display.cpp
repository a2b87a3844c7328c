// The Wayland back end on libwayland-client: xdg-shell toplevels drawn from two shared-memory
// buffers each (one where memory is short), our own title bar where the compositor frames
// nothing, pointer and keyboard of every seat.
#include "platform/backend/wayland_display.h"

#include "platform/backend/scale.h"
#include "platform/backend/title_bar.h"
#include "platform/backend/wayland_cursor.h"
#include "platform/backend/wayland_events.h"
#include "platform/backend/wayland_reasons.h"
#include "platform/draw/font.h"

#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <new>
#include <set>
#include <string_view>

namespace {

// Every Wayland object is owned: it goes with its proper destroy request.
template <class T, void (*Destroy)(T*)>
struct Destroyer {
    void operator()(T* object) const { Destroy(object); }
};
template <class T, void (*Destroy)(T*)>
using Owned = std::unique_ptr<T, Destroyer<T, Destroy>>;

// What is sent goes out before the socket closes: the compositor then sees our objects go.
void disconnect(wl_display* display) {
    wl_display_flush(display);
    wl_display_disconnect(display);
}
using Connection = Owned<wl_display, disconnect>;

// Input devices and seats have a release request from a version on; before it, only our side goes.
template <class T, void (*Release)(T*), void (*Destroy)(T*), uint32_t kSince>
void releaseOrDestroy(T* object) {
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(object)) >= kSince)
        Release(object);
    else
        Destroy(object);
}
using Seat = Owned<wl_seat, releaseOrDestroy<wl_seat, wl_seat_release, wl_seat_destroy, 5>>;
using Pointer = Owned<wl_pointer, releaseOrDestroy<wl_pointer, wl_pointer_release, wl_pointer_destroy, 3>>;
using Keyboard =
    Owned<wl_keyboard, releaseOrDestroy<wl_keyboard, wl_keyboard_release, wl_keyboard_destroy, 3>>;

struct Unmap {
    size_t bytes = 0;
    void operator()(uint32_t* pixels) const { munmap(pixels, bytes); }
};
using Pixels = std::unique_ptr<uint32_t, Unmap>;

struct CloseFile {
    void operator()(int* fd) const {
        close(*fd);
        delete fd;
    }
};

// Handlers for the events we take no interest in, whatever their arguments.
constexpr auto ignore = [](auto...) {};

constexpr int kBuffers = 2;           // one on the screen, one to draw into
constexpr int kConfigureTries = 100;  // round trips to wait for a new window's first configure
constexpr const char* kCursorName = "left_ptr";

int windowSide(int side) { return std::clamp(side, 1, kMaxSide); }

DisplayEvent news(DisplayEvent::Kind kind, DisplayHandle window, Rect area = {}) {
    DisplayEvent event;
    event.kind = kind;
    event.window = window;
    event.area = area;
    return event;
}

std::string socketName() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name && *name ? name : "wayland-0";
}

bool debugDecoration() {
    const char* flag = std::getenv("PELLMARK_DEBUG_DECORATION");
    return flag && std::strcmp(flag, "1") == 0;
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

// libwayland calls our handlers from C: an exception must not unwind through it. A failed
// allocation in a handler ends the connection's use instead (lost(), with the reason).
bool handlerOutOfMemory = false;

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

class WaylandDisplay;
struct Window;

// A screen and its scale.
struct Output {
    WaylandDisplay* display = nullptr;
    uint32_t name = 0;  // the registry's
    Owned<wl_output, wl_output_destroy> output;
    int scale = 1;
};

// One shared-memory buffer of a window, as large as its surface: the content below our bar.
struct Buffer {
    Window* window = nullptr;
    Owned<wl_buffer, wl_buffer_destroy> buffer;
    Pixels pixels;
    int width = 0;
    bool busy = false;        // the compositor may read it: not ours to draw into
    std::vector<Rect> stale;  // content areas shown since this buffer was last drawn into
    bool barStale = true;     // our bar changed since then

    uint32_t* row(int y) const { return pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

struct Window {
    enum class Frame { Undecided, Server, Ours };

    WaylandDisplay* display = nullptr;
    DisplayHandle handle = 0;
    int width = 0;  // the content's pixels, as the toolkit sees them
    int height = 0;
    int scale = 1;                 // buffer pixels per surface unit (point)
    int announced = 0;             // the scale last asked of the toolkit; 0 for none
    std::set<wl_output*> outputs;  // the screens the surface is on
    std::string title;
    // Destroyed in reverse: the decoration and role objects before their surface.
    Owned<wl_surface, wl_surface_destroy> surface;
    Owned<xdg_surface, xdg_surface_destroy> shell;
    Owned<xdg_toplevel, xdg_toplevel_destroy> toplevel;
    Owned<zxdg_toplevel_decoration_v1, zxdg_toplevel_decoration_v1_destroy> decoration;
    bool configured = false;
    uint32_t offeredMode = 0;  // the decoration mode the compositor last configured; 0 none
    Frame frame = Frame::Undecided;
    TitleBar bar;  // height 0 while the compositor frames the window
    Canvas barPixels;
    bool closePressed = false;
    bool barDamaged = false;  // the bar changed since the last commit
    std::array<std::unique_ptr<Buffer>, kBuffers> buffers;
    Buffer* front = nullptr;  // the last one committed: up to date with everything presented
    bool wholeDamage = true;  // the next commit shows new buffers: all of the surface changes
    std::vector<Rect> owed;   // presented while no buffer was free: to be drawn again
    bool barOwed = false;
    bool dead = false;  // no memory for its pixels: hidden, and reported to the toolkit as destroyed
};

// One seat's pointer and keyboard. A press belongs to the seat that made it; a seat that goes
// takes its press in progress with it.
struct SeatInput {
    WaylandDisplay* display = nullptr;
    uint32_t name = 0;  // the registry's
    // Destroyed in reverse: the devices before their seat.
    Seat seat;
    Pointer pointer;
    Keyboard keyboard;
    Owned<wl_surface, wl_surface_destroy> cursorSurface;
    int cursorScale = 0;       // the scale the cursor was last shown at; 0 for none
    uint32_t enterSerial = 0;  // of the pointer's last enter: what setting the cursor must show
    PointerRoute route;
    uint32_t pressSerial = 0;  // of the last button press: what a move must show
    DisplayHandle keyboardWindow = 0;
    uint32_t modifiers = 0;  // as the last modifiers event said, in X11's bits
};

class WaylandDisplay final : public Display {
public:
    WaylandDisplay(Connection connection, std::string socket)
        : connection_(std::move(connection)),
          d_(connection_.get()),
          socket_(std::move(socket)),
          debugDecoration_(debugDecoration()) {}

    // Binds the globals; false and one line in *error where windows cannot be made.
    bool start(std::string* error) {
        registry_.reset(wl_display_get_registry(d_));
        if (!registry_) return failed(error, "cannot be asked for its globals: out of memory");
        wl_registry_add_listener(registry_.get(), &kRegistryListener, this);
        if (wl_display_roundtrip(d_) < 0 || lost()) return failed(error, "does not answer: " + lostReason());
        std::string missing;
        for (auto [present, interface] : {std::pair{bool(compositor_), wl_compositor_interface.name},
                                          std::pair{bool(shm_), wl_shm_interface.name},
                                          std::pair{bool(wmBase_), xdg_wm_base_interface.name}})
            if (!present) missing += std::string(missing.empty() ? "" : ", ") + interface;
        if (!missing.empty()) return failed(error, "offers no " + missing + ": windows cannot be made");
        // The screens' scales arrive after they are bound.
        if (!outputs_.empty() && (wl_display_roundtrip(d_) < 0 || lost()))
            return failed(error, "does not answer: " + lostReason());
        return true;
    }

    // PELLMARK_SCALE, else the largest scale of the screens we know: the screen a new window
    // will show on is not known before it shows, and it says so then (Rescale).
    int scaleFor(int, int) override {
        if (!scalable()) return 1;
        if (override_) return *override_;
        return anyScreenScale();
    }

    // Fails with one line on stderr saying why: the toolkit only says that no window opened.
    DisplayHandle openWindow(const WindowSpec& wanted) override {
        if (lost()) {
            complain("cannot open a window: " + lostReason());
            return 0;
        }
        const DisplayHandle handle = nextHandle_;  // what create() names the window, also if it fails
        try {
            create(wanted);
            Window& w = *find(handle);
            for (int i = 0; !w.configured && i < kConfigureTries; ++i)
                if (wl_display_roundtrip(d_) < 0) break;
            std::string why, memory;
            if (lost())
                why = lostReason();
            else if (!w.configured)
                why = "the compositor did not configure it";
            else if (!makeBuffers(w, &memory))
                why = "no buffer for its pixels: " + memory;
            if (why.empty()) return handle;
            complain("cannot open a window: " + why);
        } catch (const std::bad_alloc&) {
            complain("cannot open a window: out of memory");
        }
        closeWindow(handle);
        return 0;
    }

    void closeWindow(DisplayHandle handle) override {
        auto it = windows_.find(handle);
        if (it == windows_.end()) return;
        for (auto& s : seats_) {
            s->route.forget(handle);
            if (s->keyboardWindow == handle) s->keyboardWindow = 0;
        }
        std::erase_if(queue_, [handle](const DisplayEvent& e) { return e.window == handle; });
        windows_.erase(it);
    }

    // A client cannot raise its windows on Wayland; the compositor decides what comes to the front.
    void raiseWindow(DisplayHandle) override {}

    void setTitle(DisplayHandle handle, const std::string& title) override {
        Window* w = find(handle);
        if (!w || lost()) return;
        try {
            w->title = title;
            xdg_toplevel_set_title(w->toplevel.get(), title.c_str());
            redrawBar(*w);
        } catch (const std::bad_alloc&) {
            noMemoryFor(*w);
        }
    }

    // Nothing shows the new size before the toolkit presents the whole window again.
    void resizeWindow(DisplayHandle handle, int width, int height, int scale) override {
        Window* w = find(handle);
        if (!w || lost()) return;
        try {
            w->scale = scalable() ? std::clamp(scale, 1, kMaxScale) : 1;
            reshape(*w, windowSide(width), windowSide(height));
        } catch (const std::bad_alloc&) {
            noMemoryFor(*w);
        }
    }

    void present(DisplayHandle handle, const Canvas& canvas, std::span<const Rect> areas) override {
        Window* w = find(handle);
        if (!w || !w->configured || lost() || canvas.width <= 0 || canvas.height <= 0) return;
        try {
            if (canvas.width != w->width || canvas.height != w->height)
                reshape(*w, canvas.width, canvas.height);
            std::vector<Rect> shown;
            for (const Rect& r : areas)
                if (Rect part = intersect(r, canvas.bounds()); !part.empty()) shown.push_back(part);
            if (!shown.empty()) draw(*w, &canvas, shown);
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
        if (queue_.empty() && !lost()) readEvents();
        if (queue_.empty()) return false;
        event = queue_.front();
        queue_.pop_front();
        return true;
    }

    bool lost() const override { return handlerOutOfMemory || wl_display_get_error(d_) != 0; }
    std::string name() const override { return "Wayland display " + socket_; }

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
        if (error != EPROTO && noDescriptorLeft())
            reason += "; no file descriptor is left: " + std::string(std::strerror(EMFILE));
        return reason;
    }

private:
    bool failed(std::string* error, const std::string& why) {
        if (error) *error = "the Wayland display " + socket_ + " " + why;
        return false;
    }

    bool noDescriptorLeft() const { return !descriptorsFree(1) && errno == EMFILE; }

    // Whether the process can open `count` more descriptors now.
    bool descriptorsFree(int count) const {
        std::array<int, 2> probes{-1, -1};
        int opened = 0;
        for (; opened < std::min(count, 2); ++opened)
            if ((probes[opened] = fcntl(wl_display_get_fd(d_), F_DUPFD_CLOEXEC, 0)) < 0) break;
        const int error = errno;
        for (int i = 0; i < opened; ++i) close(probes[i]);
        errno = error;
        return opened == std::min(count, 2);
    }

    void complain(const std::string& what) const {
        std::fprintf(stderr, "pellmark: the Wayland display %s: %s\n", socket_.c_str(), what.c_str());
    }

    Window* find(DisplayHandle handle) const {
        auto it = windows_.find(handle);
        return it == windows_.end() || it->second->dead ? nullptr : it->second.get();
    }

    // The window's objects, its first commit asking for the configure that lets it show; throws
    // std::bad_alloc where libwayland or we have no memory. The window is known by its handle
    // from the start, so that closing it cleans up whatever was made.
    void create(const WindowSpec& wanted) {
        auto owned = std::make_unique<Window>();
        Window& w = *owned;
        w.display = this;
        w.handle = nextHandle_++;
        w.width = windowSide(wanted.width);
        w.height = windowSide(wanted.height);
        w.title = wanted.title;
        w.scale = scalable() ? std::clamp(wanted.scale, 1, kMaxScale) : 1;
        w.announced = w.scale;
        w.bar = {w.width, 0, w.scale};
        windows_[w.handle] = std::move(owned);
        w.surface.reset(made(wl_compositor_create_surface(compositor_.get())));
        wl_surface_add_listener(w.surface.get(), &kSurfaceListener, &w);
        w.shell.reset(made(xdg_wm_base_get_xdg_surface(wmBase_.get(), w.surface.get())));
        w.toplevel.reset(made(xdg_surface_get_toplevel(w.shell.get())));
        wl_surface_set_user_data(w.surface.get(), &w);
        xdg_surface_add_listener(w.shell.get(), &kShellListener, &w);
        xdg_toplevel_add_listener(w.toplevel.get(), &kToplevelListener, &w);
        xdg_toplevel_set_title(w.toplevel.get(), w.title.c_str());
        xdg_toplevel_set_app_id(w.toplevel.get(), "pellmark");
        if (Window* parent = find(wanted.parent))
            xdg_toplevel_set_parent(w.toplevel.get(), parent->toplevel.get());
        if (decorationManager_) {
            w.decoration.reset(made(zxdg_decoration_manager_v1_get_toplevel_decoration(
                decorationManager_.get(), w.toplevel.get())));
            zxdg_toplevel_decoration_v1_add_listener(w.decoration.get(), &kDecorationListener, &w);
            zxdg_toplevel_decoration_v1_set_mode(w.decoration.get(),
                                                 ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
        }
        limitSize(w);
        // The first commit carries no buffer: it asks for the configure that lets the surface show.
        wl_surface_commit(w.surface.get());
    }

    // No memory for a window that is already shown: it goes from the screen with one line, and
    // the toolkit hears that it was destroyed. Never a window that stays but shows nothing new.
    void noMemoryFor(Window& w, const std::string& why = "out of memory") {
        if (w.dead) return;
        complain("the window \"" + w.title + "\" closes: no buffer for its pixels: " + why);
        w.dead = true;
        for (auto& s : seats_) s->route.forget(w.handle);
        wl_surface_attach(w.surface.get(), nullptr, 0, 0);
        wl_surface_commit(w.surface.get());
        std::erase_if(queue_, [&w](const DisplayEvent& e) { return e.window == w.handle; });
        DisplayEvent gone;
        gone.kind = DisplayEvent::Destroyed;
        gone.window = w.handle;
        try {
            queue_.push_back(gone);
        } catch (const std::bad_alloc&) {
            handlerOutOfMemory = true;  // the toolkit cannot even be told: the run ends with a line
        }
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
    // Buffer scales came with version 3 of the compositor.
    bool scalable() const {
        return wl_proxy_get_version(reinterpret_cast<wl_proxy*>(compositor_.get())) >= 3;
    }

    // Not resizable: the smallest and the largest size are the window's, our bar included, in
    // surface units.
    void limitSize(Window& w) {
        const int width = w.width / w.scale, height = (w.height + w.bar.height) / w.scale;
        xdg_toplevel_set_min_size(w.toplevel.get(), width, height);
        xdg_toplevel_set_max_size(w.toplevel.get(), width, height);
    }

    // The largest scale of the screens we know.
    int anyScreenScale() const {
        int scale = 1;
        for (const auto& o : outputs_) scale = std::max(scale, o->scale);
        return std::clamp(scale, 1, kMaxScale);
    }

    // The largest scale of the screens the window is on, or of all we know before it shows.
    int screenScale(const Window& w) const {
        if (w.outputs.empty()) return anyScreenScale();
        int scale = 1;
        for (const auto& o : outputs_)
            if (w.outputs.contains(o->output.get())) scale = std::max(scale, o->scale);
        return std::clamp(scale, 1, kMaxScale);
    }

    // The window's screens changed or changed their scale: the cursor over it is shown at their
    // scale, and the toolkit is asked once to draw at it. PELLMARK_SCALE fixes the window's
    // scale instead, not the cursor's.
    void followScreens(Window& w) {
        const int scale = screenScale(w);
        for (auto& s : seats_)
            if (s->route.window() == w.handle) showCursor(*s, scale);
        if (override_ || !scalable() || w.outputs.empty()) return;
        if (scale == w.announced) return;
        w.announced = scale;
        DisplayEvent event = news(DisplayEvent::Rescale, w.handle);
        event.scale = scale;
        queue_.push_back(event);
    }

    // The buffers of the old size go; the next present brings new ones.
    void dropBuffers(Window& w) {
        for (auto& b : w.buffers) b.reset();
        w.front = nullptr;
        w.wholeDamage = true;
        w.owed.clear();
        w.barOwed = false;
    }

    void reshape(Window& w, int width, int height) {
        w.width = width;
        w.height = height;
        if (w.bar.height > 0) {
            w.bar = TitleBar::forText(width, fontLineHeight(w.scale), w.scale);
            w.barPixels.resize(w.bar.width, w.bar.height, 0);
            drawTitleBar(w.barPixels, w.title, w.closePressed, w.scale);
        } else {
            w.bar = {width, 0, w.scale};
        }
        limitSize(w);
        dropBuffers(w);
    }

    // At each configure: our bar where the compositor did not agree to frame the window.
    void decideFrame(Window& w) {
        const bool server = w.decoration && w.offeredMode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
        const Window::Frame frame = server ? Window::Frame::Server : Window::Frame::Ours;
        if (frame == w.frame) return;
        const bool first = w.frame == Window::Frame::Undecided;
        if (first && debugDecoration_) std::fprintf(stderr, "decorations: %s\n", server ? "server" : "ours");
        w.frame = frame;
        w.bar = server ? TitleBar{w.width, 0, w.scale}
                       : TitleBar::forText(w.width, fontLineHeight(w.scale), w.scale);
        reshape(w, w.width, w.height);
        // A frame that changes later needs the content shown again below or without our bar.
        if (!first) queue_.push_back(news(DisplayEvent::Expose, w.handle, {0, 0, w.width, w.height}));
    }

    // One buffer of the window's size (bar included), or null and the reason in *why.
    std::unique_ptr<Buffer> makeBuffer(Window& w, std::string* why) {
        const int height = w.height + w.bar.height;
        const size_t bytes = static_cast<size_t>(w.width) * static_cast<size_t>(height) * 4;
        if (bytes > INT32_MAX) {
            *why = "the window is too large for a shared-memory buffer";
            return nullptr;
        }
        auto b = std::make_unique<Buffer>();
        b->window = &w;
        b->width = w.width;
        b->stale.push_back({0, 0, w.width, w.height});
        const std::unique_ptr<int, CloseFile> fd(new int(memfd_create("pellmark-window", MFD_CLOEXEC)));
        if (*fd < 0 || ftruncate(*fd, static_cast<off_t>(bytes)) != 0) {
            *why = std::string(*fd < 0 ? "memfd_create: " : "ftruncate: ") + std::strerror(errno);
            return nullptr;
        }
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, *fd, 0);
        if (memory == MAP_FAILED) {
            *why = "mmap of " + std::to_string(bytes) + " bytes: " + std::strerror(errno);
            return nullptr;
        }
        b->pixels = Pixels(static_cast<uint32_t*>(memory), Unmap{bytes});
        // libwayland sends a copy of the descriptor; without room for it, it would end the
        // connection. Copies already queued go with the flush.
        wl_display_flush(d_);
        if (!descriptorsFree(1)) {
            *why = std::string("no file descriptor is left: ") + std::strerror(errno);
            return nullptr;
        }
        // The buffer keeps the memory; the pool is needed only to make it.
        Owned<wl_shm_pool, wl_shm_pool_destroy> pool(
            made(wl_shm_create_pool(shm_.get(), *fd, static_cast<int32_t>(bytes))));
        b->buffer.reset(made(
            wl_shm_pool_create_buffer(pool.get(), 0, w.width, height, w.width * 4, WL_SHM_FORMAT_XRGB8888)));
        wl_buffer_add_listener(b->buffer.get(), &kBufferListener, b.get());
        return b;
    }

    // Two buffers where memory allows, else one: each drawing then waits until the compositor
    // gives it back. False and the reason in *why where not even one can be had.
    bool makeBuffers(Window& w, std::string* why) {
        for (size_t i = 0; i < w.buffers.size(); ++i) {
            try {
                w.buffers[i] = makeBuffer(w, why);
            } catch (const std::bad_alloc&) {
                *why = "out of memory";
            }
            if (!w.buffers[i]) return i > 0;
        }
        return true;
    }

    static void copyRows(const Buffer& to, int top, Rect r, const uint32_t* from, size_t fromWidth) {
        for (int y = r.y; y < r.y + r.h; ++y)
            std::memcpy(to.row(top + y) + r.x,
                        from + static_cast<size_t>(y) * fromWidth + static_cast<size_t>(r.x),
                        static_cast<size_t>(r.w) * 4);
    }

    // Brings a free buffer up to date, adds the fresh areas of the canvas and commits it, damaging
    // only what changed. Without a canvas only our bar changed: the rest comes from the front buffer.
    void draw(Window& w, const Canvas* canvas, std::span<const Rect> fresh) {
        if (!canvas && !w.front) return;  // the first present draws the bar too
        if (std::string why; !w.buffers[0] && !makeBuffers(w, &why)) {
            noMemoryFor(w, why);
            return;
        }
        Buffer* b = nullptr;
        for (auto& candidate : w.buffers)
            if (candidate && !candidate->busy && (!b || candidate.get() == w.front)) b = candidate.get();
        // With a single buffer (memory was short) no release may ever come: a compositor that
        // reads shared memory as it repaints keeps the buffer until another replaces it. The one
        // buffer is then drawn into while shown, and the commit's damage has it read again; a
        // repaint in the middle shows the change half made for a frame.
        if (!b && !w.buffers[1]) b = w.buffers[0].get();
        if (!b) {
            // Both are the compositor's: once one comes back, the toolkit shows these areas again.
            for (const Rect& r : fresh) addArea(w.owed, r);
            w.barOwed = w.barOwed || !canvas;
            return;
        }
        const int top = w.bar.height;
        for (const Rect& r : b->stale) {
            if (canvas)
                copyRows(*b, top, r, canvas->pixels.data(), static_cast<size_t>(canvas->width));
            else if (w.front != b)
                copyRows(*b, top, r, w.front->row(top), static_cast<size_t>(w.front->width));
        }
        for (const Rect& r : fresh)
            copyRows(*b, top, r, canvas->pixels.data(), static_cast<size_t>(canvas->width));
        if (b->barStale && top > 0) copyRows(*b, 0, {0, 0, w.width, top}, w.barPixels.pixels.data(), w.width);
        b->stale.clear();
        b->barStale = false;
        for (auto& other : w.buffers)
            if (other && other.get() != b)
                for (const Rect& r : fresh) addArea(other->stale, r);

        wl_surface* s = w.surface.get();
        if (w.wholeDamage && scalable()) wl_surface_set_buffer_scale(s, w.scale);
        wl_surface_attach(s, b->buffer.get(), 0, 0);
        if (w.wholeDamage) {
            damage(s, {0, 0, w.width, w.height + top}, w.scale);
        } else {
            for (const Rect& r : fresh) damage(s, {r.x, r.y + top, r.w, r.h}, w.scale);
            if (w.barDamaged) damage(s, {0, 0, w.width, top}, w.scale);
        }
        wl_surface_commit(s);
        w.wholeDamage = false;
        w.barDamaged = false;
        b->busy = true;
        w.front = b;
    }

    // Areas are in buffer pixels; before version 4 damage is given in surface units, rounded out.
    void damage(wl_surface* s, Rect r, int scale = 1) const {
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(compositor_.get())) >= 4) {
            wl_surface_damage_buffer(s, r.x, r.y, r.w, r.h);
            return;
        }
        const int x0 = r.x / scale, y0 = r.y / scale;
        const int x1 = (r.x + r.w + scale - 1) / scale, y1 = (r.y + r.h + scale - 1) / scale;
        wl_surface_damage(s, x0, y0, x1 - x0, y1 - y0);
    }

    void redrawBar(Window& w) {
        if (w.bar.height <= 0) return;
        drawTitleBar(w.barPixels, w.title, w.closePressed, w.scale);
        w.barDamaged = true;
        for (auto& b : w.buffers)
            if (b) b->barStale = true;
        draw(w, nullptr, {});
    }

    void released(Buffer& b) {
        b.busy = false;
        Window& w = *b.window;
        if (w.dead) return;
        if (!w.owed.empty()) {
            for (const Rect& r : w.owed) queue_.push_back(news(DisplayEvent::Expose, w.handle, r));
            w.owed.clear();
            w.barOwed = false;  // the present that answers brings the bar along
        } else if (w.barOwed) {
            w.barOwed = false;
            draw(w, nullptr, {});
        }
    }

    void perform(SeatInput& s, const std::vector<PointerAction>& actions) {
        Window* w = find(s.route.window());
        for (const PointerAction& a : actions) {
            switch (a.kind) {
            case PointerAction::Report: queue_.push_back(a.event); break;
            case PointerAction::StartMove:
                if (w) xdg_toplevel_move(w->toplevel.get(), s.seat.get(), s.pressSerial);
                break;
            case PointerAction::CloseLook:
                if (w) {
                    w->closePressed = a.pressed;
                    redrawBar(*w);
                }
                break;
            }
        }
    }

    // Our window behind a surface the compositor names; null for others and for destroyed ones.
    Window* windowOf(wl_surface* surface) const {
        if (!surface) return nullptr;
        auto* w = static_cast<Window*>(wl_surface_get_user_data(surface));
        return w && find(w->handle) == w ? w : nullptr;
    }

    // The left pointer of the theme XCURSOR_THEME and XCURSOR_SIZE ask for, at a size in pixels;
    // themes are kept by size. Null where neither that theme nor the default has one.
    wl_cursor_image* cursorImage(const CursorChoice& choice) {
        auto it = cursorThemes_.find(choice.size);
        if (it == cursorThemes_.end()) {
            // A theme's memory is a descriptor, and libwayland sends a copy of it: without two
            // free ones it would end the connection. The cursor is not worth that; it is tried
            // again at the next enter.
            wl_display_flush(d_);
            if (!descriptorsFree(2)) return nullptr;
            CursorTheme theme(wl_cursor_theme_load(choice.theme.empty() ? nullptr : choice.theme.c_str(),
                                                   choice.size, shm_.get()));
            if (theme && !wl_cursor_theme_get_cursor(theme.get(), kCursorName) && !choice.theme.empty())
                theme.reset(wl_cursor_theme_load(nullptr, choice.size, shm_.get()));
            it = cursorThemes_.emplace(choice.size, std::move(theme)).first;
        }
        wl_cursor* cursor = it->second ? wl_cursor_theme_get_cursor(it->second.get(), kCursorName) : nullptr;
        return cursor && cursor->image_count > 0 ? cursor->images[0] : nullptr;
    }

    // Shows our cursor for the seat's pointer at a screen's scale: the theme's image at its size
    // times the scale, on a surface of that buffer scale. Each enter needs it set again.
    void showCursor(SeatInput& s, int scale) {
        if (!s.pointer || !s.enterSerial || s.cursorScale == scale) return;
        if (!scalable()) scale = 1;
        const CursorChoice choice =
            chooseCursor(std::getenv("XCURSOR_THEME"), std::getenv("XCURSOR_SIZE"), scale);
        wl_cursor_image* image = cursorImage(choice);
        wl_buffer* buffer = image ? wl_cursor_image_get_buffer(image) : nullptr;
        if (!buffer) return;
        if (!s.cursorSurface) s.cursorSurface.reset(made(wl_compositor_create_surface(compositor_.get())));
        wl_surface* c = s.cursorSurface.get();
        const int width = static_cast<int>(image->width), height = static_cast<int>(image->height);
        const int bufferScale = cursorBufferScale(width, height, scale);
        if (scalable()) wl_surface_set_buffer_scale(c, bufferScale);
        wl_surface_attach(c, buffer, 0, 0);
        damage(c, {0, 0, width, height}, bufferScale);
        wl_surface_commit(c);
        wl_pointer_set_cursor(s.pointer.get(), s.enterSerial, c,
                              static_cast<int32_t>(image->hotspot_x) / bufferScale,
                              static_cast<int32_t>(image->hotspot_y) / bufferScale);
        s.cursorScale = scale;
    }

    // The seat's pointer goes (the seat lost it or went): a press on our windows ends as the
    // pointer leaving would end it.
    void dropPointer(SeatInput& s) {
        perform(s, s.route.leave());
        s.pointer.reset();
        s.enterSerial = 0;
        s.cursorScale = 0;
    }

    // --- The compositor's events ---

    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version) {
        auto* self = static_cast<WaylandDisplay*>(data);
        const std::string_view is(interface);
        // A bind libwayland has no memory for leaves the global unbound, as if it were not offered.
        auto bind = [&](const wl_interface& wanted, uint32_t upTo) {
            return wl_registry_bind(registry, name, &wanted, std::min(version, upTo));
        };
        if (is == wl_compositor_interface.name && !self->compositor_) {
            self->compositor_.reset(static_cast<wl_compositor*>(bind(wl_compositor_interface, 4)));
        } else if (is == wl_shm_interface.name && !self->shm_) {
            self->shm_.reset(static_cast<wl_shm*>(bind(wl_shm_interface, 1)));
        } else if (is == xdg_wm_base_interface.name && !self->wmBase_) {
            self->wmBase_.reset(static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, 1)));
            if (self->wmBase_) xdg_wm_base_add_listener(self->wmBase_.get(), &kWmBaseListener, self);
        } else if (is == zxdg_decoration_manager_v1_interface.name && !self->decorationManager_) {
            self->decorationManager_.reset(
                static_cast<zxdg_decoration_manager_v1*>(bind(zxdg_decoration_manager_v1_interface, 1)));
        } else if (is == wl_output_interface.name) {
            auto o = std::make_unique<Output>();
            o->display = self;
            o->name = name;
            o->output.reset(made(static_cast<wl_output*>(bind(wl_output_interface, 2))));
            wl_output_add_listener(o->output.get(), &kOutputListener, o.get());
            self->outputs_.push_back(std::move(o));
        } else if (is == wl_seat_interface.name) {
            // Every seat: each has its own pointer and keyboard, and any of them may go again.
            auto s = std::make_unique<SeatInput>();
            s->display = self;
            s->name = name;
            s->seat.reset(made(static_cast<wl_seat*>(bind(wl_seat_interface, 5))));
            wl_seat_add_listener(s->seat.get(), &kSeatListener, s.get());
            self->seats_.push_back(std::move(s));
        }
    }

    // A screen went away: windows that were on it may now show best at another scale. A seat
    // went away: its press in progress ends, and its devices and the seat are released.
    static void globalRemove(void* data, wl_registry*, uint32_t name) {
        auto* self = static_cast<WaylandDisplay*>(data);
        auto seat = std::find_if(self->seats_.begin(), self->seats_.end(),
                                 [name](const auto& s) { return s->name == name; });
        if (seat != self->seats_.end()) {
            self->dropPointer(**seat);
            self->seats_.erase(seat);
            return;
        }
        auto it = std::find_if(self->outputs_.begin(), self->outputs_.end(),
                               [name](const auto& o) { return o->name == name; });
        if (it == self->outputs_.end()) return;
        wl_output* gone = (*it)->output.get();
        for (auto& [handle, w] : self->windows_)
            if (w->outputs.erase(gone)) self->followScreens(*w);
        self->outputs_.erase(it);
    }

    // A screen's scale changes rarely (the user's setting); the windows on it follow.
    static void outputScale(void* data, wl_output* output, int32_t scale) {
        auto* o = static_cast<Output*>(data);
        o->scale = std::clamp(scale, 1, kMaxScale);
        for (auto& [handle, w] : o->display->windows_)
            if (w->outputs.contains(output)) o->display->followScreens(*w);
    }

    static void surfaceEnter(void* data, wl_surface*, wl_output* output) {
        auto* w = static_cast<Window*>(data);
        w->outputs.insert(output);
        w->display->followScreens(*w);
    }

    static void surfaceLeave(void* data, wl_surface*, wl_output* output) {
        auto* w = static_cast<Window*>(data);
        w->outputs.erase(output);
        w->display->followScreens(*w);
    }

    // A seat gains or loses its pointer or keyboard (a device plugged in or out).
    static void capabilities(void* data, wl_seat* seat, uint32_t caps) {
        auto* s = static_cast<SeatInput*>(data);
        const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER, keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
        if (pointer && !s->pointer) {
            s->pointer.reset(made(wl_seat_get_pointer(seat)));
            wl_pointer_add_listener(s->pointer.get(), &kPointerListener, s);
        } else if (!pointer && s->pointer) {
            s->display->dropPointer(*s);
        }
        if (keyboard && !s->keyboard) {
            s->keyboard.reset(made(wl_seat_get_keyboard(seat)));
            wl_keyboard_add_listener(s->keyboard.get(), &kKeyboardListener, s);
        } else if (!keyboard && s->keyboard) {
            s->keyboard.reset();
            s->keyboardWindow = 0;
        }
    }

    static void pointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                             wl_fixed_t y) {
        auto* s = static_cast<SeatInput*>(data);
        WaylandDisplay* self = s->display;
        s->enterSerial = serial;
        s->cursorScale = 0;
        Window* w = self->windowOf(surface);
        self->showCursor(*s, w ? self->screenScale(*w) : self->anyScreenScale());
        if (!w) return;
        self->perform(
            *s, s->route.enter(w->handle, w->bar, surfacePixel(x, w->scale), surfacePixel(y, w->scale)));
    }

    static void pointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
        auto* s = static_cast<SeatInput*>(data);
        s->display->perform(*s, s->route.leave());
    }

    static void pointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        auto* s = static_cast<SeatInput*>(data);
        if (Window* w = s->display->find(s->route.window()))
            s->display->perform(
                *s, s->route.motion(w->bar, surfacePixel(x, w->scale), surfacePixel(y, w->scale)));
    }

    static void pointerButton(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button,
                              uint32_t state) {
        auto* s = static_cast<SeatInput*>(data);
        const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
        if (pressed) s->pressSerial = serial;
        if (Window* w = s->display->find(s->route.window()))
            s->display->perform(*s, s->route.button(w->bar, button, pressed));
    }

    // We read no key symbols: the raw codes are all the toolkit passes on.
    static void keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }

    // The keyboard's focus coming and going is the window's focus.
    static void keyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
        auto* s = static_cast<SeatInput*>(data);
        Window* w = s->display->windowOf(surface);
        s->keyboardWindow = w ? w->handle : 0;
        if (w) s->display->queue_.push_back(news(DisplayEvent::FocusIn, w->handle));
    }

    static void keyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
        auto* s = static_cast<SeatInput*>(data);
        if (s->display->find(s->keyboardWindow))
            s->display->queue_.push_back(news(DisplayEvent::FocusOut, s->keyboardWindow));
        s->keyboardWindow = 0;
    }

    static void keyModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                             uint32_t locked, uint32_t group) {
        static_cast<SeatInput*>(data)->modifiers = waylandModifiers(depressed, latched, locked, group);
    }

    // Presses and releases with their code, time and modifiers; no keysyms (the keymap is not read).
    static void key(void* data, wl_keyboard*, uint32_t, uint32_t time, uint32_t code, uint32_t state) {
        auto* s = static_cast<SeatInput*>(data);
        if (!s->display->find(s->keyboardWindow)) return;
        const bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
        DisplayEvent event = news(down ? DisplayEvent::Key : DisplayEvent::KeyUp, s->keyboardWindow);
        event.key = toolkitKey(code);
        event.modifiers = s->modifiers;
        event.time = time;
        s->display->queue_.push_back(event);
    }

    static void configure(void* data, xdg_surface* shell, uint32_t serial) {
        auto* w = static_cast<Window*>(data);
        xdg_surface_ack_configure(shell, serial);
        w->configured = true;
        w->display->decideFrame(*w);
    }

    static void closeRequest(void* data, xdg_toplevel*) {
        auto* w = static_cast<Window*>(data);
        if (!w->dead) w->display->queue_.push_back(news(DisplayEvent::CloseRequest, w->handle));
    }

    static void decorationMode(void* data, zxdg_toplevel_decoration_v1*, uint32_t mode) {
        static_cast<Window*>(data)->offeredMode = mode;
    }

    static void release(void* data, wl_buffer*) {
        auto* b = static_cast<Buffer*>(data);
        b->window->display->released(*b);
    }

    static constexpr wl_registry_listener kRegistryListener{.global = guarded<global>,
                                                            .global_remove = guarded<globalRemove>};
    static constexpr wl_output_listener kOutputListener{.geometry = ignore,
                                                        .mode = ignore,
                                                        .done = ignore,
                                                        .scale = guarded<outputScale>,
                                                        .name = ignore,
                                                        .description = ignore};
    static constexpr wl_surface_listener kSurfaceListener{.enter = guarded<surfaceEnter>,
                                                          .leave = guarded<surfaceLeave>};
    static constexpr wl_seat_listener kSeatListener{.capabilities = guarded<capabilities>, .name = ignore};
    static constexpr wl_pointer_listener kPointerListener{.enter = guarded<pointerEnter>,
                                                          .leave = guarded<pointerLeave>,
                                                          .motion = guarded<pointerMotion>,
                                                          .button = guarded<pointerButton>,
                                                          .axis = ignore,
                                                          .frame = ignore,
                                                          .axis_source = ignore,
                                                          .axis_stop = ignore,
                                                          .axis_discrete = ignore,
                                                          .axis_value120 = ignore};
    static constexpr wl_keyboard_listener kKeyboardListener{.keymap = keymap,
                                                            .enter = guarded<keyboardEnter>,
                                                            .leave = guarded<keyboardLeave>,
                                                            .key = guarded<key>,
                                                            .modifiers = guarded<keyModifiers>,
                                                            .repeat_info = ignore};
    static constexpr xdg_wm_base_listener kWmBaseListener{
        .ping = [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }};
    static constexpr xdg_surface_listener kShellListener{.configure = guarded<configure>};
    static constexpr xdg_toplevel_listener kToplevelListener{.configure = ignore,
                                                             .close = guarded<closeRequest>,
                                                             .configure_bounds = ignore,
                                                             .wm_capabilities = ignore};
    static constexpr zxdg_toplevel_decoration_v1_listener kDecorationListener{.configure = decorationMode};
    static constexpr wl_buffer_listener kBufferListener{.release = guarded<release>};

    using CursorTheme = Owned<wl_cursor_theme, wl_cursor_theme_destroy>;

    Connection connection_;  // first in, last out: every object below belongs to it
    wl_display* d_;
    std::string socket_;
    bool debugDecoration_;
    bool wantsWrite_ = false;  // the last flush left requests that the socket did not take
    bool unread_ = true;       // the socket may hold what has not been read
    Owned<wl_registry, wl_registry_destroy> registry_;
    Owned<wl_compositor, wl_compositor_destroy> compositor_;
    Owned<wl_shm, wl_shm_destroy> shm_;
    Owned<xdg_wm_base, xdg_wm_base_destroy> wmBase_;
    Owned<zxdg_decoration_manager_v1, zxdg_decoration_manager_v1_destroy> decorationManager_;
    std::map<int, CursorTheme> cursorThemes_;  // by size in pixels; each owns its cursors' buffers
    std::vector<std::unique_ptr<SeatInput>> seats_;
    std::vector<std::unique_ptr<Output>> outputs_;
    const std::optional<int> override_ = scaleOverride();
    std::map<DisplayHandle, std::unique_ptr<Window>> windows_;
    DisplayHandle nextHandle_ = 1;
    std::deque<DisplayEvent> queue_;  // news for the toolkit, in the order it came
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
