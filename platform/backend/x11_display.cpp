// The X11 back end through xcb: windows as managers expect them, pixels in the server's format by
// MIT-SHM (memfd or System V) or PutImage, placement on the pointer's monitor, events and errors.
#include "platform/backend/x11_display.h"

#include "platform/backend/scale.h"
#include "platform/backend/x11_common.h"
#include "platform/backend/x11_events.h"
#include "platform/backend/x11_pixels.h"
#include "platform/backend/x11_shared_image.h"

#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <string_view>

namespace {

constexpr uint32_t kToRoot = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
constexpr size_t kPutImageHeader = 32;  // request header with a big request's length, rounded up

// What $DISPLAY names; empty when it names nothing (xcb then tries nothing).
std::string displayName() {
    const char* name = std::getenv("DISPLAY");
    return name ? name : "";
}

// What xcb's connection error codes mean.
std::string connectionError(int code) {
    switch (code) {
    case XCB_CONN_ERROR: return "the server cannot be reached or refused the connection";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "an extension is not supported";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "no memory for the connection";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "a request was too long";
    case XCB_CONN_CLOSED_PARSE_ERR: return "the name is not a display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "the display has no such screen";
    default: return "xcb error " + std::to_string(code);
    }
}

// The X resources the desktop loaded (xrdb): the root window's RESOURCE_MANAGER text, at most
// 256 KiB of it; empty where there is none.
std::string resourceManager(xcb_connection_t* c, xcb_window_t root) {
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 65536);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 8) return {};
    const auto* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(text, static_cast<size_t>(xcb_get_property_value_length(reply.get())));
}

void sendToRoot(xcb_connection_t* c, xcb_window_t root, const xcb_client_message_event_t& message) {
    xcb_send_event(c, 0, root, kToRoot, reinterpret_cast<const char*>(&message));
}

int scanlinePad(const xcb_setup_t* setup, uint8_t depth) {
    const xcb_format_t* formats = xcb_setup_pixmap_formats(setup);
    for (int i = 0; i < xcb_setup_pixmap_formats_length(setup); ++i)
        if (formats[i].depth == depth) return std::max<int>(formats[i].scanline_pad, 8);
    return 32;
}

// RandR's GetMonitors as xcb-randr sends it, but from a zeroed request: xcb-randr's own leaves
// the three padding bytes after get_active unset, and sends them.
xcb_randr_get_monitors_cookie_t getMonitors(xcb_connection_t* c, xcb_window_t root) {
    static const xcb_protocol_request_t request{2, &xcb_randr_id, XCB_RANDR_GET_MONITORS, 0};
    xcb_randr_get_monitors_request_t out;
    std::memset(&out, 0, sizeof out);
    out.window = root;
    out.get_active = 1;
    std::array<iovec, 4> parts{};
    parts[2].iov_base = &out;
    parts[2].iov_len = sizeof out;
    parts[3].iov_len = -sizeof out & 3;
    return {xcb_send_request(c, 0, parts.data() + 2, &request)};
}

struct OurWindow {
    std::unique_ptr<SharedImage> image;
    int width = 0;  // the canvas's size: the layout's
    int height = 0;
    // Where the canvas sits in a window that a manager made larger than it (centred).
    int offsetX = 0;
    int offsetY = 0;
    int shownWidth = 0;  // the window's size as the server last said, 0 before it has
    int shownHeight = 0;
    int stateUndone = 0;  // maximize or full-screen states undone since the window last had its size
};

class X11Display final : public Display {
public:
    X11Display(Connection connection, xcb_screen_t& screen, const X11VisualCandidate& visual,
               const X11PixelFormat& format)
        : connection_(std::move(connection)),
          c_(connection_.get()),
          screen_(screen),
          visual_(visual),
          converter_(format),
          pad_(scanlinePad(xcb_get_setup(c_), visual.depth)),
          path_(firstPixelPath()) {
        xcb_prefetch_extension_data(c_, &xcb_shm_id);
        xcb_prefetch_extension_data(c_, &xcb_randr_id);
        xcb_prefetch_maximum_request_length(c_);
        atoms_ = internAtoms(c_);
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c_, &xcb_shm_id);
        if (shm && shm->present) {
            codes_.shmMajor = shm->major_opcode;
            codes_.shmFirstError = shm->first_error;
            shmVersion_ = xcb_shm_query_version(c_);
        } else {
            path_ = PixelPath::PutImage;
        }
        const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c_, &xcb_randr_id);
        if (randr && randr->present) {
            codes_.randrMajor = randr->major_opcode;
            codes_.randrFirstError = randr->first_error;
            randrVersion_ = xcb_randr_query_version(c_, 1, 5);
        }
        maxRequest_ = static_cast<size_t>(xcb_get_maximum_request_length(c_)) * 4;
        // A window of another visual than the root's needs a colormap of its own, and its GC a
        // drawable of its depth.
        xcb_drawable_t drawable = screen_.root;
        if (visual_.id != screen_.root_visual) {
            colormap_ = xcb_generate_id(c_);
            xcb_create_colormap(c_, XCB_COLORMAP_ALLOC_NONE, colormap_, screen_.root, visual_.id);
        }
        if (visual_.depth != screen_.root_depth) {
            drawable = xcb_generate_id(c_);
            xcb_create_pixmap(c_, visual_.depth, drawable, screen_.root, 1, 1);
        }
        const uint32_t noExposures = 0;
        xcb_create_gc(c_, gc_, drawable, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        if (drawable != screen_.root) xcb_free_pixmap(c_, drawable);
    }

    ~X11Display() override {
        if (shmVersion_) xcb_discard_reply(c_, shmVersion_->sequence);
        if (randrVersion_) xcb_discard_reply(c_, randrVersion_->sequence);
        if (ahead_) {
            xcb_discard_reply(c_, ahead_->pointer.sequence);
            if (ahead_->monitors) xcb_discard_reply(c_, ahead_->monitors->sequence);
        }
        for (const auto& [window, ours] : windows_) xcb_destroy_window(c_, window);
        windows_.clear();
        xcb_free_gc(c_, gc_);
        if (colormap_) xcb_free_colormap(c_, colormap_);
    }

    // The strips PutImage sends are made in memory taken now (and touched only when used): the
    // program may later have none to spare. False when there is none now.
    bool reserveStrips() {
        try {
            strip_.reserve(kStripBytes);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    // One scale for every window of the display, read once: the user's variables, else the
    // resources' Xft.dpi; smaller where the window would not fit on the screen.
    int scaleFor(int width, int height) override {
        if (!scale_) {
            const char* own = std::getenv("PELLMARK_SCALE");
            const char* gdk = std::getenv("GDK_SCALE");
            const bool asked = scaleFromDecimal(own) || scaleFromVariable(gdk);
            scale_ =
                chooseX11Scale(own, gdk, asked || lost() ? std::string() : resourceManager(c_, screen_.root));
        }
        // A main window asks its scale before it opens, and is measured at it meanwhile: where
        // it will go (the monitors, the pointer) is asked now and read when it opens.
        askWhereAhead();
        return fitScale(*scale_, width, height, screen_.width_in_pixels, screen_.height_in_pixels);
    }

    DisplayHandle openWindow(const WindowSpec& wanted) override {
        if (lost()) {
            std::fprintf(stderr, "pellmark: cannot open a window: the connection to the %s is lost\n",
                         name().c_str());
            return 0;
        }
        const int width = windowSide(wanted.width), height = windowSide(wanted.height);
        const Rect monitor = wanted.parent ? monitorOf(wanted.parent) : monitorOfPointer();
        const auto [x, y] = centredIn(monitor, width, height);
        const xcb_window_t window = xcb_generate_id(c_);
        const std::array<uint32_t, 4> values{converter_.pixel(kGrey), 0, kEvents, colormap_};
        const uint32_t mask =
            XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | (colormap_ ? XCB_CW_COLORMAP : 0);
        // Whether the server made the window is asked once the map has gone out, so that the
        // answer's round trip does not hold the window back; should it have failed, the requests
        // sent for it meanwhile fail too, and their errors are expected.
        const xcb_void_cookie_t created = xcb_create_window_checked(
            c_, visual_.depth, window, screen_.root, s16(x), s16(y), u16(width), u16(height), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, visual_.id, mask, values.data());
        try {
            windows_[window] = OurWindow{nullptr, width, height};
        } catch (const std::bad_alloc&) {
            xcb_destroy_window(c_, window);
            xcb_discard_reply(c_, created.sequence);
            std::fprintf(stderr, "pellmark: cannot open a window: no memory\n");
            return 0;
        }
        const bool leads = !leader_ && !wanted.parent;
        if (leads) leader_ = window;
        const Properties p{c_, atoms_, window};
        p.title(wanted.title);
        p.identity(std::array{atoms_[WmDeleteWindow], atoms_[NetWmPing]});
        p.fixedSize(width, height);
        p.notResizable();
        p.group(leader_ ? leader_ : wanted.parent);
        if (wanted.parent) p.cards(XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, std::array{wanted.parent});
        p.type(wanted.parent ? NetWmWindowTypeDialog : NetWmWindowTypeNormal);
        xcb_map_window(c_, window);
        // The icons (about 90 KiB, the largest request by far) follow the map, so that the
        // server shows the window before it takes them; window managers read them as they
        // change. The map goes out now: the canvas and its first drawing need not hold it back.
        p.icons(atoms_[NetWmIcon], icons_);
        xcb_flush(c_);
        if (Reply<xcb_generic_error_t> error(xcb_request_check(c_, created)); error) {
            windows_.erase(window);
            gone_.insert(window);
            if (leads) leader_ = 0;
            std::fprintf(stderr, "pellmark: cannot open a window of %d x %d pixels: %s\n", width, height,
                         describeX11Error(*error, codes_).c_str());
            return 0;
        }
        return window;
    }

    void closeWindow(DisplayHandle window) override {
        if (!windows_.erase(window)) return;
        xcb_destroy_window(c_, window);
        closed_.insert(window);
        gone_.insert(window);
        pendingActivation_.erase(window);
        if (window == leader_) leader_ = 0;
    }

    // Mapping again brings back an iconified window; _NET_ACTIVE_WINDOW (source 1: an
    // application) asks an EWMH manager to raise and focus it, other managers ignore it. Its
    // timestamp is the latest the server gave us: focus-stealing prevention passes over time 0.
    // Before any has come, a property appended with nothing gets one, and the message goes
    // with the news of that change.
    void raiseWindow(DisplayHandle window) override {
        if (!windows_.contains(window)) return;
        xcb_map_window(c_, window);
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        if (time_) {
            activate(window);
            return;
        }
        pendingActivation_.insert(window);
        xcb_change_property(c_, XCB_PROP_MODE_APPEND, window, atoms_[NetWmPid], XCB_ATOM_CARDINAL, 32, 0,
                            nullptr);
    }

    // One round trip; events read meanwhile wait in xcb's queue, which the wait takes first.
    bool windowOrigin(DisplayHandle window, int* x, int* y) override {
        if (!windows_.contains(window)) return false;
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            c_, xcb_translate_coordinates(c_, window, screen_.root, 0, 0), nullptr);
        if (!reply) return false;
        const OurWindow& ours = windows_.at(window);
        *x = reply->dst_x + ours.offsetX;
        *y = reply->dst_y + ours.offsetY;
        std::free(reply);
        return true;
    }

    void setTitle(DisplayHandle window, const std::string& title) override {
        if (windows_.contains(window)) Properties{c_, atoms_, window}.title(title);
    }

    // The hints go first: a manager would hold the window to the old size.
    void resizeWindow(DisplayHandle window, int width, int height, int) override {
        auto it = windows_.find(window);
        if (it == windows_.end()) return;
        width = windowSide(width);
        height = windowSide(height);
        OurWindow& ours = it->second;
        ours.width = width;
        ours.height = height;
        // Until the server tells the new size, the canvas sits where it would in the old one.
        ours.offsetX = std::max(0, (ours.shownWidth - width) / 2);
        ours.offsetY = std::max(0, (ours.shownHeight - height) / 2);
        Properties{c_, atoms_, window}.fixedSize(width, height);
        const std::array size{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
        xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size.data());
    }

    // _NET_WM_ICON: width, height and the ARGB pixels of each size in turn.
    void setIcons(std::span<const IconImage> icons) override {
        icons_.clear();
        for (const IconImage& icon : icons)
            if (icon.size > 0 && icon.pixels.size() == static_cast<size_t>(icon.size) * icon.size)
                icons_.push_back(icon);
    }

    // Where the server's format is the canvas's, the canvas can be the shared memory itself.
    std::shared_ptr<uint32_t> canvasMemory(DisplayHandle window, int width, int height) override {
        auto it = windows_.find(window);
        if (it == windows_.end() || !sameAsCanvas(converter_.format()) || lost()) return nullptr;
        std::unique_ptr<SharedImage>& image = it->second.image;
        if (!image || !image->fits(width, height)) {
            image.reset();
            image = createImage(width, height);
        }
        return image ? image->lend() : nullptr;
    }

    void present(DisplayHandle window, const Canvas& canvas, std::span<const Rect> areas) override {
        auto it = windows_.find(window);
        if (it == windows_.end()) return;
        std::array<Rect, kMaxAreas> kept;
        size_t count = 0;
        // Without allocating: a present must work when memory has run out. Areas past the last
        // place join it.
        for (const Rect& r : areas)
            if (Rect part = intersect(r, canvas.bounds()); !part.empty()) {
                if (count < kept.size())
                    kept[count++] = part;
                else
                    kept.back() = unite(kept.back(), part);
            }
        const std::span<const Rect> shown(kept.data(), count);
        if (shown.empty()) return;
        std::unique_ptr<SharedImage>& image = it->second.image;
        if (!image || !image->fits(canvas)) {
            image.reset();
            image = createImage(canvas.width, canvas.height);
        }
        const OurWindow& ours = it->second;
        if (image) {
            image->copy(canvas, shown, converter_);
            image->put(window, gc_, visual_.depth, shown, ours.offsetX, ours.offsetY);
        } else {
            for (const Rect& r : shown) putImage(window, canvas, r, ours.offsetX, ours.offsetY);
        }
    }

    int descriptor() const override { return xcb_get_file_descriptor(c_); }

    // Waiting for a reply reads every event that came before it into xcb's queue, where polling
    // the descriptor cannot see it. Should one be there, a round trip makes the socket readable
    // again, so that the sleep ends at once.
    void flush() override { xcb_flush(c_); }

    // The server answers requests in order: once this reply is here, all before it were taken.
    void sync() override {
        xcb_flush(c_);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

    // What xcb has queued goes before what the socket holds; the socket is read only while it
    // may hold something.
    bool nextEvent(DisplayEvent& event) override {
        for (;;) {
            Reply<xcb_generic_event_t> e(xcb_poll_for_queued_event(c_));
            if (!e && unread_) {
                e.reset(xcb_poll_for_event(c_));
                unread_ = e != nullptr;
            }
            if (!e) return false;
            if (take(*e, event)) return true;
        }
    }
    void descriptorReadable() override { unread_ = true; }

    bool lost() const override { return xcb_connection_has_error(c_) != 0; }
    std::string name() const override { return "X display " + displayName(); }

private:
    static constexpr uint32_t kEvents =
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
        XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
        XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE;
    static constexpr size_t kStripBytes = 64 * 1024;
    static constexpr int kMaxStateUndone = 4;

    // True when the event is news for the toolkit, then written to `out`.
    bool take(const xcb_generic_event_t& e, DisplayEvent& out) {
        if (e.response_type == 0) {
            reportError(reinterpret_cast<const xcb_generic_error_t&>(e));
            return false;
        }
        if (const xcb_timestamp_t time = x11EventTime(e)) time_ = time;
        if ((e.response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
            xcb_property_notify_event_t news;
            std::memcpy(&news, &e, sizeof news);
            if (pendingActivation_.erase(news.window) && windows_.contains(news.window))
                activate(news.window);
            if (news.atom == atoms_[NetWmState] && news.state == XCB_PROPERTY_NEW_VALUE &&
                windows_.contains(news.window))
                keepSize(news.window);
            return false;
        }
        const uint8_t type = e.response_type & ~0x80;
        if (type == XCB_CONFIGURE_NOTIFY) return reshaped(e, out);
        if (type == XCB_MAPPING_NOTIFY) {
            // The layout changed: the keysyms are asked for again at the next key.
            keymap_.perCode = 0;
            return false;
        }
        if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) readKeymap();
        const X11Meaning meaning =
            translateX11Event(e, {atoms_[WmProtocols], atoms_[WmDeleteWindow], atoms_[NetWmPing]}, keymap_);
        if (meaning.action == X11Meaning::AnswerPing) {
            xcb_client_message_event_t ping;
            std::memcpy(&ping, &e, sizeof ping);
            sendToRoot(c_, screen_.root, pingAnswer(ping, screen_.root));
        }
        if (meaning.action != X11Meaning::Report) return false;
        const xcb_window_t window = meaning.event.window;
        if (meaning.event.kind == DisplayEvent::Destroyed) {
            if (closed_.erase(window) || !windows_.erase(window)) return false;
            gone_.insert(window);
            pendingActivation_.erase(window);
            if (window == leader_) leader_ = 0;
        } else if (!windows_.contains(window)) {
            return false;
        }
        out = meaning.event;
        if (meaning.event.kind != DisplayEvent::Destroyed) return intoCanvas(windows_.at(window), out);
        return true;
    }

    // A manager that does not hold a window to its size hints (weston's X window manager
    // maximizes on any request): its maximized or full-screen state is asked away again, and
    // the manager gives back the size. At most a few times until the window has its size back,
    // so that a manager that insists is not answered for ever.
    void keepSize(xcb_window_t window) {
        OurWindow& ours = windows_.at(window);
        if (ours.stateUndone >= kMaxStateUndone) return;
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(c_, 0, window, atoms_[NetWmState], XCB_ATOM_ATOM, 0, 32);
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c_, cookie, nullptr));
        if (!reply || reply->format != 32) return;
        const auto* states = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        const auto has = [&](AtomId state) {
            return std::find(states, states + count, atoms_[state]) != states + count;
        };
        const bool maximized = has(NetWmStateMaximizedVert) || has(NetWmStateMaximizedHorz);
        const bool full = has(NetWmStateFullscreen);
        if (!maximized && !full) return;
        ++ours.stateUndone;
        if (maximized) askState(window, atoms_[NetWmStateMaximizedVert], atoms_[NetWmStateMaximizedHorz]);
        if (full) askState(window, atoms_[NetWmStateFullscreen], XCB_ATOM_NONE);
    }

    // _NET_WM_STATE's remove (0) of the states, from an application (source 1).
    void askState(xcb_window_t window, xcb_atom_t first, xcb_atom_t second) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atoms_[NetWmState];
        message.data.data32[0] = 0;
        message.data.data32[1] = first;
        message.data.data32[2] = second;
        message.data.data32[3] = 1;
        sendToRoot(c_, screen_.root, message);
    }

    // The window's new size: a canvas smaller than the window (a manager's minimum, a maximize
    // not undone) is shown centred in it, and shown whole again where it moved.
    bool reshaped(const xcb_generic_event_t& e, DisplayEvent& out) {
        xcb_configure_notify_event_t news;
        std::memcpy(&news, &e, sizeof news);
        auto it = windows_.find(news.window);
        if (it == windows_.end() || news.event != news.window) return false;
        OurWindow& ours = it->second;
        ours.shownWidth = news.width;
        ours.shownHeight = news.height;
        if (news.width == ours.width && news.height == ours.height) ours.stateUndone = 0;
        const int x = std::max(0, (news.width - ours.width) / 2),
                  y = std::max(0, (news.height - ours.height) / 2);
        if (x == ours.offsetX && y == ours.offsetY) return false;
        ours.offsetX = x;
        ours.offsetY = y;
        xcb_clear_area(c_, 0, news.window, 0, 0, 0, 0);
        out = DisplayEvent{};
        out.kind = DisplayEvent::Expose;
        out.window = news.window;
        out.area = {0, 0, ours.width, ours.height};
        return true;
    }

    // The window's pixels as the canvas's: positions less the canvas's place in the window, and
    // only the part of an exposure that falls on the canvas. False when nothing is left.
    static bool intoCanvas(const OurWindow& ours, DisplayEvent& event) {
        if (ours.offsetX == 0 && ours.offsetY == 0) return true;
        switch (event.kind) {
        case DisplayEvent::MouseDown:
        case DisplayEvent::MouseUp:
        case DisplayEvent::MouseMove:
            event.x -= ours.offsetX;
            event.y -= ours.offsetY;
            return true;
        case DisplayEvent::Expose:
            event.area = intersect(
                {event.area.x - ours.offsetX, event.area.y - ours.offsetY, event.area.w, event.area.h},
                {0, 0, ours.width, ours.height});
            return !event.area.empty();
        default: return true;
        }
    }

    // The keyboard's mapping, asked for at the first key rather than at start: a program
    // nobody types into never pays the round trip.
    void readKeymap() {
        if (keymap_.perCode) return;
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const uint8_t first = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        Reply<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, first, static_cast<uint8_t>(count)), nullptr));
        if (!reply || reply->keysyms_per_keycode == 0) return;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
        const int length = xcb_get_keyboard_mapping_keysyms_length(reply.get());
        keymap_.firstCode = first;
        keymap_.perCode = reply->keysyms_per_keycode;
        keymap_.keysyms.assign(syms, syms + length);
    }

    // Once for each request and error: what went wrong, and the program goes on. Errors about
    // windows that are gone are the expected end of requests that crossed their destruction.
    void reportError(const xcb_generic_error_t& error) {
        if (gone_.contains(error.resource_id)) return;
        if (const std::string line = reported_.lineFor(error, codes_); !line.empty())
            std::fprintf(stderr, "pellmark: %s\n", line.c_str());
    }

    void activate(xcb_window_t window) {
        xcb_client_message_event_t activate{};
        activate.response_type = XCB_CLIENT_MESSAGE;
        activate.format = 32;
        activate.window = window;
        activate.type = atoms_[NetActiveWindow];
        activate.data.data32[0] = 1;
        activate.data.data32[1] = time_;
        sendToRoot(c_, screen_.root, activate);
    }

    // Bytes of one row of an image `width` pixels wide, padded as the server reads it.
    size_t stride(int width) const {
        const size_t bits =
            static_cast<size_t>(width) * static_cast<size_t>(converter_.format().bitsPerPixel);
        const auto pad = static_cast<size_t>(pad_);
        return (bits + pad - 1) / pad * pad / 8;
    }

    // Shared memory by the best way that still works; null where none does (PutImage then).
    std::unique_ptr<SharedImage> createImage(int width, int height) {
        if (path_ == PixelPath::Memfd && !memfdUsable()) path_ = PixelPath::Sysv;
        while (path_ != PixelPath::PutImage) {
            if (auto image = SharedImage::create(c_, path_, width, height, stride(width))) return image;
            if (lost()) return nullptr;
            path_ = path_ == PixelPath::Memfd ? PixelPath::Sysv : PixelPath::PutImage;
        }
        return nullptr;
    }

    // MIT-SHM 1.2 takes a descriptor, which only a local socket carries.
    bool memfdUsable() {
        if (shmVersion_) {
            Reply<xcb_shm_query_version_reply_t> reply(
                xcb_shm_query_version_reply(c_, *shmVersion_, nullptr));
            shmVersion_.reset();
            memfd_ = reply && (reply->major_version > 1 || reply->minor_version >= 2) && localSocket(c_);
        }
        return memfd_;
    }

    void readRandrVersion() {
        if (!randrVersion_) return;
        Reply<xcb_randr_query_version_reply_t> reply(
            xcb_randr_query_version_reply(c_, *randrVersion_, nullptr));
        randrVersion_.reset();
        randr15_ = reply && (reply->major_version > 1 || reply->minor_version >= 5);
    }

    // The monitors RandR 1.5 reports (from the request already sent, where one was), and the
    // area of the one the window goes on.
    std::vector<MonitorArea> monitors(std::optional<xcb_randr_get_monitors_cookie_t> asked = std::nullopt) {
        readRandrVersion();
        std::vector<MonitorArea> list;
        if (!randr15_) return list;
        Reply<xcb_randr_get_monitors_reply_t> reply(
            xcb_randr_get_monitors_reply(c_, asked ? *asked : getMonitors(c_, screen_.root), nullptr));
        if (!reply) return list;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
             xcb_randr_monitor_info_next(&it))
            list.push_back(
                {{it.data->x, it.data->y, it.data->width, it.data->height}, it.data->primary != 0});
        return list;
    }
    Rect wholeScreen() const { return {0, 0, screen_.width_in_pixels, screen_.height_in_pixels}; }

    // The monitors and the pointer asked for once, to be read by the next main window's opening.
    void askWhereAhead() {
        if (ahead_ || lost()) return;
        readRandrVersion();
        Where asked{xcb_query_pointer(c_, screen_.root), std::nullopt};
        if (randr15_) asked.monitors = getMonitors(c_, screen_.root);
        ahead_ = asked;
        xcb_flush(c_);
    }

    Rect monitorOfPointer() {
        std::optional<Where> asked;
        asked.swap(ahead_);
        const xcb_query_pointer_cookie_t cookie =
            asked ? asked->pointer : xcb_query_pointer(c_, screen_.root);
        const std::vector<MonitorArea> list = monitors(asked ? asked->monitors : std::nullopt);
        Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c_, cookie, nullptr));
        std::optional<std::pair<int, int>> at;
        if (pointer && pointer->same_screen) at = std::pair<int, int>{pointer->root_x, pointer->root_y};
        return monitorFor(list, at, wholeScreen());
    }

    // A dialog goes on the monitor that holds the middle of its main window.
    Rect monitorOf(xcb_window_t parent) {
        auto it = windows_.find(parent);
        const xcb_translate_coordinates_cookie_t cookie =
            xcb_translate_coordinates(c_, parent, screen_.root, 0, 0);
        const std::vector<MonitorArea> list = monitors();
        Reply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(c_, cookie, nullptr));
        std::optional<std::pair<int, int>> at;
        if (place && it != windows_.end())
            at = std::pair<int, int>{place->dst_x + it->second.width / 2,
                                     place->dst_y + it->second.height / 2};
        return monitorFor(list, at, wholeScreen());
    }

    // Without shared memory: PutImage in strips of rows, each within the longest request and
    // the strip buffer.
    void putImage(xcb_window_t window, const Canvas& canvas, Rect r, int dx, int dy) {
        const size_t rowBytes = stride(r.w);
        try {
            strip_.resize(std::max(strip_.capacity(), rowBytes));  // allocates only for a row past 64 KiB
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "pellmark: no memory to send a row of %d pixels\n", r.w);
            return;
        }
        const size_t room = std::min(strip_.size(), maxRequest_ - kPutImageHeader);
        const int rows = static_cast<int>(std::max<size_t>(1, room / rowBytes));
        const bool same = sameAsCanvas(converter_.format());
        for (int top = r.y; top < r.y + r.h; top += rows) {
            const int n = std::min(rows, r.y + r.h - top);
            for (int i = 0; i < n; ++i) {
                uint8_t* out = strip_.data() + static_cast<size_t>(i) * rowBytes;
                if (same)
                    std::memcpy(out, pixelAt(canvas, r.x, top + i), static_cast<size_t>(r.w) * 4);
                else
                    converter_.row(pixelAt(canvas, r.x, top + i), static_cast<size_t>(r.w), out);
            }
            xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc_, u16(r.w), u16(n), s16(r.x + dx),
                          s16(top + dy), 0, visual_.depth,
                          static_cast<uint32_t>(static_cast<size_t>(n) * rowBytes), strip_.data());
        }
    }

    Connection connection_;  // first in, last out: everything below goes through it
    xcb_connection_t* c_;
    xcb_screen_t& screen_;
    X11VisualCandidate visual_;
    X11PixelConverter converter_;
    int pad_;                      // bits each image row is padded to
    xcb_colormap_t colormap_ = 0;  // for a visual other than the root's
    std::optional<int> scale_;
    Atoms atoms_{};
    X11Keymap keymap_;
    X11ExtensionCodes codes_;
    PixelPath path_;
    std::optional<xcb_shm_query_version_cookie_t> shmVersion_;
    bool memfd_ = false;
    std::optional<xcb_randr_query_version_cookie_t> randrVersion_;
    bool randr15_ = false;
    struct Where {
        xcb_query_pointer_cookie_t pointer;
        std::optional<xcb_randr_get_monitors_cookie_t> monitors;
    };
    std::optional<Where> ahead_;  // asked before a main window opens, read when it does
    size_t maxRequest_ = 0;
    xcb_gcontext_t gc_ = xcb_generate_id(c_);
    std::map<xcb_window_t, OurWindow> windows_;
    std::set<xcb_window_t> closed_;             // destroyed by closeWindow, their DestroyNotify yet to come
    std::set<xcb_window_t> gone_;               // ours once, destroyed since: errors about them are expected
    std::set<xcb_window_t> pendingActivation_;  // raised before any timestamp came
    X11ErrorsTold reported_;                    // the errors already told, by request and code
    xcb_timestamp_t time_ = 0;                  // the latest server time an event carried
    bool unread_ = true;                        // the socket may hold what xcb has not read
    xcb_window_t leader_ = 0;                   // the first main window: the group every window joins
    std::vector<IconImage> icons_;              // _NET_WM_ICON of the windows opened from now on
    std::vector<uint8_t> strip_;                // rows on their way to PutImage
};

}  // namespace

std::unique_ptr<Display> openX11Display(std::string* error) {
    const std::string name = displayName();
    if (name.empty()) {
        if (error) *error = "no X display: $DISPLAY is not set";
        return nullptr;
    }
    int number = 0;
    Connection connection(xcb_connect(name.c_str(), &number));
    xcb_screen_t* screen = screenOf(connection.get(), number);
    if (!screen) {
        if (error)
            *error = "cannot open the X display " + name +
                     " named by $DISPLAY: " + connectionError(xcb_connection_has_error(connection.get()));
        return nullptr;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection.get());
    const std::vector<X11VisualCandidate> visuals = visualsOf(setup, *screen);
    const std::optional<X11VisualCandidate> visual = chooseX11Visual(visuals);
    if (!visual) {
        if (error)
            *error = "the X display " + name +
                     " offers no TrueColor visual that windows could be drawn in (depth " +
                     std::to_string(screen->root_depth) + ")";
        return nullptr;
    }
    const std::optional<X11PixelFormat> format =
        x11PixelFormat(*visual, setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST);
    auto opened = std::make_unique<X11Display>(std::move(connection), *screen, *visual, *format);
    if (!opened->reserveStrips()) {
        if (error) *error = "no memory for the X display's pixels";
        return nullptr;
    }
    return opened;
}
