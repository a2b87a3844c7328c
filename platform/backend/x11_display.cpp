// The X11 back end through xcb: windows as managers expect them, pixels by MIT-SHM or PutImage, events.
#include "platform/backend/x11_display.h"

#include "platform/backend/scale.h"
#include "platform/backend/x11_events.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

struct Disconnect {
    void operator()(xcb_connection_t* c) const {
        xcb_flush(c);
        xcb_disconnect(c);
    }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

enum AtomId {
    WmProtocols,
    WmDeleteWindow,
    NetWmPing,
    NetWmName,
    Utf8String,
    NetWmPid,
    NetWmIcon,
    NetWmWindowType,
    NetWmWindowTypeNormal,
    NetWmWindowTypeDialog,
    NetActiveWindow,
    AtomCount
};
constexpr std::array<std::string_view, AtomCount> kAtomNames{"WM_PROTOCOLS",
                                                             "WM_DELETE_WINDOW",
                                                             "_NET_WM_PING",
                                                             "_NET_WM_NAME",
                                                             "UTF8_STRING",
                                                             "_NET_WM_PID",
                                                             "_NET_WM_ICON",
                                                             "_NET_WM_WINDOW_TYPE",
                                                             "_NET_WM_WINDOW_TYPE_NORMAL",
                                                             "_NET_WM_WINDOW_TYPE_DIALOG",
                                                             "_NET_ACTIVE_WINDOW"};
using Atoms = std::array<xcb_atom_t, AtomCount>;

constexpr uint32_t kGrey = 0xaaaaaa;  // what shows of a window before its first present
constexpr uint32_t kToRoot = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
constexpr size_t kPutImageHeader = 32;  // request header with a big request's length, rounded up
constexpr int kMargin = 12;             // around the message box's text

uint16_t u16(int v) { return static_cast<uint16_t>(v); }
int16_t s16(int v) { return static_cast<int16_t>(v); }
int windowSide(int side) { return std::clamp(side, 1, kMaxSide); }

std::string displayName() {
    const char* name = std::getenv("DISPLAY");
    return name && *name ? name : ":0";
}

// The intern requests all go out before the first reply is awaited: one round trip for the lot.
Atoms internAtoms(xcb_connection_t* c) {
    std::array<xcb_intern_atom_cookie_t, AtomCount> cookies;
    for (size_t i = 0; i < AtomCount; ++i)
        cookies[i] = xcb_intern_atom(c, 0, u16(static_cast<int>(kAtomNames[i].size())), kAtomNames[i].data());
    Atoms atoms{};
    for (size_t i = 0; i < AtomCount; ++i) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    return atoms;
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

// The screen $DISPLAY names, or null when there is no connection.
xcb_screen_t* screenOf(xcb_connection_t* c, int number) {
    if (xcb_connection_has_error(c)) return nullptr;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; it.rem && number > 0; --number) xcb_screen_next(&it);
    return it.rem ? it.data : nullptr;
}

// WM_NAME and the core fonts are Latin-1: what lies beyond it becomes '?'.
std::string latin1(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80)
            out += static_cast<char>(lead);
        else if ((lead == 0xc2 || lead == 0xc3) && i + 1 < utf8.size())
            out += static_cast<char>((lead & 0x03) << 6 | (utf8[i + 1] & 0x3f));
        else
            out += '?';
        i += lead < 0xc0 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    }
    return out;
}

// The properties of one window, written as window managers read them.
struct Properties {
    xcb_connection_t* c;
    const Atoms& atoms;
    xcb_window_t window;

    void set(xcb_atom_t property, xcb_atom_t type, uint8_t format, size_t count, const void* data) const {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, format,
                            static_cast<uint32_t>(count), data);
    }
    void text(xcb_atom_t property, xcb_atom_t type, std::string_view value) const {
        set(property, type, 8, value.size(), value.data());
    }
    void cards(xcb_atom_t property, xcb_atom_t type, std::span<const uint32_t> values) const {
        set(property, type, 32, values.size(), values.data());
    }
    void title(const std::string& title) const {
        text(XCB_ATOM_WM_NAME, XCB_ATOM_STRING, latin1(title));
        text(atoms[NetWmName], atoms[Utf8String], title);
    }
    // WM_SIZE_HINTS with PPosition, PMinSize and PMaxSize: minimum and maximum are the size.
    void fixedSize(int width, int height) const {
        const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
        const std::array<uint32_t, 18> hints{1u << 2 | 1u << 4 | 1u << 5, 0, 0, w, h, w, h, w, h};
        cards(XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, hints);
    }
    // WM_HINTS with InputHint (we take the keyboard), StateHint (normal) and WindowGroupHint.
    void group(xcb_window_t leader) const {
        const std::array<uint32_t, 9> hints{1u | 1u << 1 | 1u << 6, 1, 1, 0, 0, 0, 0, 0, leader};
        cards(XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, hints);
    }
    void identity(std::span<const xcb_atom_t> protocols) const {
        text(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, std::string_view("pellmark\0Pellmark\0", 18));
        cards(atoms[WmProtocols], XCB_ATOM_ATOM, protocols);
        cards(atoms[NetWmPid], XCB_ATOM_CARDINAL, std::array{static_cast<uint32_t>(getpid())});
        std::array<char, 256> host{};
        if (gethostname(host.data(), host.size() - 1) == 0)
            text(XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host.data());
    }
    // _NET_WM_ICON: each size's width and height, then its pixels, appended straight from the
    // compiled-in pictures.
    void icons(xcb_atom_t property, std::span<const IconImage> sizes) const {
        for (const IconImage& icon : sizes) {
            const auto side = static_cast<uint32_t>(icon.size);
            const std::array<uint32_t, 2> header{side, side};
            const uint8_t mode = &icon == sizes.data() ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND;
            xcb_change_property(c, mode, window, property, XCB_ATOM_CARDINAL, 32, 2, header.data());
            xcb_change_property(c, XCB_PROP_MODE_APPEND, window, property, XCB_ATOM_CARDINAL, 32,
                                static_cast<uint32_t>(icon.pixels.size()), icon.pixels.data());
        }
    }
    void type(AtomId kind) const { cards(atoms[NetWmWindowType], XCB_ATOM_ATOM, std::array{atoms[kind]}); }
};

// An unmapped window of the root's depth and visual, centred on the screen.
xcb_window_t createCentred(xcb_connection_t* c, const xcb_screen_t& screen, int width, int height,
                           uint32_t events) {
    const xcb_window_t window = xcb_generate_id(c);
    const int x = std::max(0, (screen.width_in_pixels - width) / 2);
    const int y = std::max(0, (screen.height_in_pixels - height) / 2);
    const std::array<uint32_t, 2> values{kGrey, events};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen.root, s16(x), s16(y), u16(width), u16(height),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values.data());
    return window;
}

void sendToRoot(xcb_connection_t* c, xcb_window_t root, const xcb_client_message_event_t& message) {
    xcb_send_event(c, 0, root, kToRoot, reinterpret_cast<const char*>(&message));
}

const uint32_t* pixelAt(const Canvas& canvas, int x, int y) {
    return &canvas
                .pixels[static_cast<size_t>(y) * static_cast<size_t>(canvas.width) + static_cast<size_t>(x)];
}

struct Detach {
    void operator()(void* address) const { shmdt(address); }
};
using Mapping = std::unique_ptr<void, Detach>;

// A shared memory segment the server reads one window's pixels from, laid out as the canvas.
class SharedImage {
public:
    // Null when the system has no memory for it or the server cannot attach it (a remote display).
    static std::unique_ptr<SharedImage> create(xcb_connection_t* c, int width, int height) {
        const int id = shmget(IPC_PRIVATE, static_cast<size_t>(width) * static_cast<size_t>(height) * 4,
                              IPC_CREAT | 0600);
        if (id < 0) return nullptr;
        Mapping memory(shmat(id, nullptr, 0));
        if (memory.get() == reinterpret_cast<void*>(-1)) memory.release();
        const xcb_shm_seg_t segment = xcb_generate_id(c);
        Reply<xcb_generic_error_t> error;
        if (memory) error.reset(xcb_request_check(c, xcb_shm_attach_checked(c, segment, id, 1)));
        // Both sides hold it now: it goes with the last detach, even if we crash.
        shmctl(id, IPC_RMID, nullptr);
        if (!memory || error) return nullptr;
        return std::unique_ptr<SharedImage>(new SharedImage(c, segment, std::move(memory), width, height));
    }
    ~SharedImage() {
        if (reading_) xcb_discard_reply(c_, reading_->sequence);
        xcb_shm_detach(c_, segment_);
    }
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    bool fits(const Canvas& canvas) const { return canvas.width == width_ && canvas.height == height_; }

    // Copies the areas in and has the server put them on the window.
    void put(xcb_window_t window, xcb_gcontext_t gc, uint8_t depth, const Canvas& canvas,
             std::span<const Rect> areas) {
        awaitServer();
        auto* pixels = static_cast<uint32_t*>(memory_.get());
        for (const Rect& r : areas)
            for (int y = r.y; y < r.y + r.h; ++y)
                std::memcpy(pixels + static_cast<size_t>(y) * width_ + r.x, pixelAt(canvas, r.x, y),
                            static_cast<size_t>(r.w) * 4);
        for (const Rect& r : areas)
            xcb_shm_put_image(c_, window, gc, u16(width_), u16(height_), u16(r.x), u16(r.y), u16(r.w),
                              u16(r.h), s16(r.x), s16(r.y), depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
        // The server takes requests in order: once this one is answered, the puts have been read.
        reading_ = xcb_get_input_focus(c_);
    }

private:
    SharedImage(xcb_connection_t* c, xcb_shm_seg_t segment, Mapping memory, int width, int height)
        : c_(c), segment_(segment), memory_(std::move(memory)), width_(width), height_(height) {}

    // The server may still be reading the last present: the memory is not ours until it has.
    // By the next present the answer has long arrived, so this rarely waits.
    void awaitServer() {
        if (!reading_) return;
        std::free(xcb_get_input_focus_reply(c_, *reading_, nullptr));
        reading_.reset();
    }

    xcb_connection_t* c_;
    xcb_shm_seg_t segment_;
    Mapping memory_;
    int width_;
    int height_;
    std::optional<xcb_get_input_focus_cookie_t> reading_;
};

class X11Display final : public Display {
public:
    X11Display(Connection connection, xcb_screen_t& screen)
        : connection_(std::move(connection)), c_(connection_.get()), screen_(screen) {
        xcb_prefetch_extension_data(c_, &xcb_shm_id);
        xcb_prefetch_maximum_request_length(c_);
        atoms_ = internAtoms(c_);
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c_, &xcb_shm_id);
        shm_ = shm && shm->present;
        maxRequest_ = static_cast<size_t>(xcb_get_maximum_request_length(c_)) * 4;
        const uint32_t noExposures = 0;
        xcb_create_gc(c_, gc_, screen_.root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }

    ~X11Display() override {
        for (const auto& [window, shared] : windows_) xcb_destroy_window(c_, window);
        windows_.clear();
        xcb_free_gc(c_, gc_);
    }

    // One scale for every window of the display, read once: the user's variables, else the
    // resources' Xft.dpi; smaller where the window would not fit on the screen.
    int scaleFor(int width, int height) override {
        if (!scale_) {
            const char* own = std::getenv("PELLMARK_SCALE");
            const char* gdk = std::getenv("GDK_SCALE");
            const bool asked = scaleFromVariable(own) || scaleFromVariable(gdk);
            scale_ =
                chooseX11Scale(own, gdk, asked || lost() ? std::string() : resourceManager(c_, screen_.root));
        }
        return fitScale(*scale_, width, height, screen_.width_in_pixels, screen_.height_in_pixels);
    }

    DisplayHandle openWindow(const WindowSpec& wanted) override {
        if (lost()) return 0;
        const int width = windowSide(wanted.width), height = windowSide(wanted.height);
        const xcb_window_t window = createCentred(c_, screen_, width, height, kEvents);
        if (!leader_ && !wanted.parent) leader_ = window;
        const Properties p{c_, atoms_, window};
        p.title(wanted.title);
        p.identity(std::array{atoms_[WmDeleteWindow], atoms_[NetWmPing]});
        p.fixedSize(width, height);
        p.group(leader_ ? leader_ : wanted.parent);
        p.icons(atoms_[NetWmIcon], icons_);
        if (wanted.parent) p.cards(XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, std::array{wanted.parent});
        p.type(wanted.parent ? NetWmWindowTypeDialog : NetWmWindowTypeNormal);
        xcb_map_window(c_, window);
        windows_[window];
        return window;
    }

    void closeWindow(DisplayHandle window) override {
        if (!windows_.erase(window)) return;
        xcb_destroy_window(c_, window);
        closed_.insert(window);
        if (window == leader_) leader_ = 0;
    }

    // Mapping again brings back an iconified window; _NET_ACTIVE_WINDOW (source 1: an
    // application) asks an EWMH manager to raise and focus it, other managers ignore it.
    void raiseWindow(DisplayHandle window) override {
        if (!windows_.contains(window)) return;
        xcb_map_window(c_, window);
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_client_message_event_t activate{};
        activate.response_type = XCB_CLIENT_MESSAGE;
        activate.format = 32;
        activate.window = window;
        activate.type = atoms_[NetActiveWindow];
        activate.data.data32[0] = 1;
        sendToRoot(c_, screen_.root, activate);
    }

    // One round trip; events read meanwhile wait in xcb's queue, which the wait takes first.
    bool windowOrigin(DisplayHandle window, int* x, int* y) override {
        if (!windows_.contains(window)) return false;
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            c_, xcb_translate_coordinates(c_, window, screen_.root, 0, 0), nullptr);
        if (!reply) return false;
        *x = reply->dst_x;
        *y = reply->dst_y;
        std::free(reply);
        return true;
    }

    void setTitle(DisplayHandle window, const std::string& title) override {
        if (windows_.contains(window)) Properties{c_, atoms_, window}.title(title);
    }

    // The hints go first: a manager would hold the window to the old size.
    void resizeWindow(DisplayHandle window, int width, int height, int) override {
        if (!windows_.contains(window)) return;
        width = windowSide(width);
        height = windowSide(height);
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

    void present(DisplayHandle window, const Canvas& canvas, std::span<const Rect> areas) override {
        auto it = windows_.find(window);
        if (it == windows_.end()) return;
        std::vector<Rect> shown;
        for (const Rect& r : areas)
            if (Rect part = intersect(r, canvas.bounds()); !part.empty()) shown.push_back(part);
        if (shown.empty()) return;
        std::unique_ptr<SharedImage>& shared = it->second;
        if (shm_ && (!shared || !shared->fits(canvas))) {
            shared.reset();
            shared = SharedImage::create(c_, canvas.width, canvas.height);
            shm_ = shared != nullptr;  // a remote display, or no memory: PutImage from now on
        }
        if (shared)
            shared->put(window, gc_, screen_.root_depth, canvas, shown);
        else
            for (const Rect& r : shown) putImage(window, canvas, r);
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

    // What xcb has queued goes before what the socket holds.
    bool nextEvent(DisplayEvent& event) override {
        for (;;) {
            Reply<xcb_generic_event_t> e(xcb_poll_for_queued_event(c_));
            if (!e) e.reset(xcb_poll_for_event(c_));
            if (!e) return false;
            if (take(*e, event)) return true;
        }
    }

    bool lost() const override { return xcb_connection_has_error(c_) != 0; }
    std::string name() const override { return "X display " + displayName(); }

private:
    static constexpr uint32_t kEvents =
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
        XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
        XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_FOCUS_CHANGE;

    // True when the event is news for the toolkit, then written to `out`.
    bool take(const xcb_generic_event_t& e, DisplayEvent& out) {
        const X11Meaning meaning =
            translateX11Event(e, {atoms_[WmProtocols], atoms_[WmDeleteWindow], atoms_[NetWmPing]});
        if (meaning.action == X11Meaning::AnswerPing) {
            xcb_client_message_event_t ping;
            std::memcpy(&ping, &e, sizeof ping);
            sendToRoot(c_, screen_.root, pingAnswer(ping, screen_.root));
        }
        if (meaning.action != X11Meaning::Report) return false;
        const xcb_window_t window = meaning.event.window;
        if (meaning.event.kind == DisplayEvent::Destroyed) {
            if (closed_.erase(window) || !windows_.erase(window)) return false;
            if (window == leader_) leader_ = 0;
        } else if (!windows_.contains(window)) {
            return false;
        }
        out = meaning.event;
        return true;
    }

    // Without shared memory: PutImage in strips of rows, each within the longest request.
    void putImage(xcb_window_t window, const Canvas& canvas, Rect r) {
        const size_t rowBytes = static_cast<size_t>(r.w) * 4;
        const int rows = static_cast<int>(std::max<size_t>(1, (maxRequest_ - kPutImageHeader) / rowBytes));
        for (int top = r.y; top < r.y + r.h; top += rows) {
            const int n = std::min(rows, r.y + r.h - top);
            strip_.resize(static_cast<size_t>(n) * r.w);
            for (int i = 0; i < n; ++i)
                std::memcpy(&strip_[static_cast<size_t>(i) * r.w], pixelAt(canvas, r.x, top + i), rowBytes);
            xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc_, u16(r.w), u16(n), s16(r.x), s16(top), 0,
                          screen_.root_depth, static_cast<uint32_t>(strip_.size() * 4),
                          reinterpret_cast<const uint8_t*>(strip_.data()));
        }
    }

    Connection connection_;  // first in, last out: everything below goes through it
    xcb_connection_t* c_;
    xcb_screen_t& screen_;
    std::optional<int> scale_;
    Atoms atoms_{};
    bool shm_ = false;
    size_t maxRequest_ = 0;
    xcb_gcontext_t gc_ = xcb_generate_id(c_);
    std::map<xcb_window_t, std::unique_ptr<SharedImage>> windows_;  // ours, with their shared memory
    std::set<xcb_window_t> closed_;  // destroyed by closeWindow, their DestroyNotify yet to come
    xcb_window_t leader_ = 0;        // the first main window: the group every window joins
    std::vector<IconImage> icons_;   // _NET_WM_ICON of the windows opened from now on
    std::vector<uint32_t> strip_;    // rows on their way to PutImage
};

// The message box's lines in "fixed", drawn again on every exposure.
struct MessageText {
    std::vector<std::string> lines;  // Latin-1, at most 255 characters each (ImageText8)
    int advance = 0;
    int ascent = 0;
    int lineHeight = 0;
};

std::optional<MessageText> measure(xcb_connection_t* c, xcb_font_t font, const std::string& message) {
    Reply<xcb_query_font_reply_t> info(xcb_query_font_reply(c, xcb_query_font(c, font), nullptr));
    if (!info) return std::nullopt;
    MessageText text{
        {}, info->max_bounds.character_width, info->font_ascent, info->font_ascent + info->font_descent};
    size_t start = 0;
    for (size_t end; (end = message.find('\n', start)) != std::string::npos; start = end + 1)
        text.lines.push_back(latin1(message.substr(start, end - start)).substr(0, 255));
    text.lines.push_back(latin1(message.substr(start)).substr(0, 255));
    return text;
}

void drawMessage(xcb_connection_t* c, xcb_window_t window, xcb_gcontext_t gc, const MessageText& text) {
    int baseline = kMargin + text.ascent;
    for (const std::string& line : text.lines) {
        xcb_image_text_8(c, static_cast<uint8_t>(line.size()), window, gc, kMargin, s16(baseline),
                         line.data());
        baseline += text.lineHeight;
    }
    xcb_flush(c);
}

// Until a key, a click, the close button or the window's end.
void waitForDismissal(xcb_connection_t* c, xcb_window_t window, xcb_gcontext_t gc, const MessageText& text,
                      const Atoms& atoms) {
    const X11ProtocolAtoms protocols{atoms[WmProtocols], atoms[WmDeleteWindow], atoms[NetWmPing]};
    while (Reply<xcb_generic_event_t> e{xcb_wait_for_event(c)}) {
        const X11Meaning meaning = translateX11Event(*e, protocols);
        if (meaning.action != X11Meaning::Report) continue;
        switch (meaning.event.kind) {
        case DisplayEvent::Expose: drawMessage(c, window, gc, text); break;
        case DisplayEvent::MouseDown:
        case DisplayEvent::Key:
        case DisplayEvent::CloseRequest:
        case DisplayEvent::Destroyed: return;
        default: break;
        }
    }
}

}  // namespace

std::unique_ptr<Display> openX11Display(std::string* error) {
    int number = 0;
    Connection connection(xcb_connect(nullptr, &number));
    xcb_screen_t* screen = screenOf(connection.get(), number);
    if (screen) return std::make_unique<X11Display>(std::move(connection), *screen);
    if (error)
        *error = std::getenv("DISPLAY")
                     ? "cannot open the X display " + displayName() + " named by $DISPLAY" + " (xcb error " +
                           std::to_string(xcb_connection_has_error(connection.get())) + ")"
                     : "no X display: $DISPLAY is not set";
    return nullptr;
}

void showX11Message(const std::string& title, const std::string& message) {
    int number = 0;
    Connection connection(xcb_connect(nullptr, &number));
    xcb_connection_t* c = connection.get();
    xcb_screen_t* screen = screenOf(c, number);
    if (!screen) return;
    const Atoms atoms = internAtoms(c);
    const xcb_font_t font = xcb_generate_id(c);
    xcb_open_font(c, font, 5, "fixed");
    const std::optional<MessageText> text = measure(c, font, message);
    if (!text) return;
    size_t longest = 0;
    for (const std::string& line : text->lines) longest = std::max(longest, line.size());
    const int width = windowSide(2 * kMargin + static_cast<int>(longest) * text->advance);
    const int height = windowSide(2 * kMargin + static_cast<int>(text->lines.size()) * text->lineHeight);
    const uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS |
                            XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    const xcb_window_t window = createCentred(c, *screen, width, height, events);
    const Properties p{c, atoms, window};
    p.title(title);
    p.identity(std::array{atoms[WmDeleteWindow]});
    p.fixedSize(width, height);
    p.group(window);
    p.type(NetWmWindowTypeDialog);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::array<uint32_t, 3> values{screen->black_pixel, kGrey, font};
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT, values.data());
    xcb_map_window(c, window);
    xcb_flush(c);
    waitForDismissal(c, window, gc, *text, atoms);
}
