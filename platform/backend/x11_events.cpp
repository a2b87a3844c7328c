// Turns xcb events into display events: buttons, motion, keys, damage, grabs, manager messages.
#include "platform/backend/x11_events.h"

#include "platform/backend/keysym.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

using Kind = DisplayEvent::Kind;

// The event as the struct its type names; copied, as xcb hands out only the generic one.
template <class T>
T as(const xcb_generic_event_t& event) {
    // Every core event and error struct fits in the generic one, so the copy below stays inside
    // the event; a larger type stops the build here instead of reading past its end.
    static_assert(sizeof(T) <= sizeof(xcb_generic_event_t));
    T typed;
    std::memcpy(&typed, &event, sizeof typed);
    return typed;
}

// The base of nearly all reports: kinds without a position leave x and y at 0, and callers fill in
// the button, key or area afterwards.
X11Meaning report(Kind kind, xcb_window_t window, int x = 0, int y = 0) {
    X11Meaning meaning{X11Meaning::Report, {}};
    meaning.event.kind = kind;
    meaning.event.window = window;
    meaning.event.x = x;
    meaning.event.y = y;
    return meaning;
}

// Buttons 4 to 7 are wheel steps, not presses; those past 7 are reported as button 0.
X11Meaning button(const xcb_generic_event_t& e, Kind kind) {
    auto b = as<xcb_button_press_event_t>(e);
    // An empty meaning carries Ignore, so a wheel step's press and release both vanish and no
    // MouseUp arrives without its MouseDown.
    if (b.detail >= 4 && b.detail <= 7) return {};
    X11Meaning meaning = report(kind, b.event, b.event_x, b.event_y);
    meaning.event.button = b.detail <= 3 ? b.detail : 0;
    return meaning;
}

X11Meaning clientMessage(const xcb_generic_event_t& e, const X11ProtocolAtoms& atoms) {
    auto c = as<xcb_client_message_event_t>(e);
    // The atoms sit in data32, which holds meaningful values only at format 32, so the format is
    // checked before it is read.
    if (c.type != atoms.protocols || c.format != 32) return {};
    if (c.data.data32[0] == atoms.deleteWindow) return report(Kind::CloseRequest, c.window);
    if (c.data.data32[0] != atoms.ping) return {};
    X11Meaning meaning;
    // Only the asked window goes along; the reply itself is made from the original message by
    // pingAnswer.
    meaning.action = X11Meaning::AnswerPing;
    meaning.event.window = c.window;
    return meaning;
}

// A key going down or up, with what it means under the state it came with.
X11Meaning key(const xcb_generic_event_t& e, Kind kind, const X11Keymap& keymap) {
    // Key press and key release share one layout in xcb, so this struct serves both.
    auto k = as<xcb_key_press_event_t>(e);
    X11Meaning meaning = report(kind, k.event);
    meaning.event.key = k.detail;
    meaning.event.keysym = x11Keysym(keymap, k.detail, k.state);
    // X sends the state as it was just before the event: pressing Shift itself arrives without the
    // Shift bit, releasing it arrives with it.
    meaning.event.modifiers = k.state;
    meaning.event.time = k.time;
    // The text follows from the keysym, so the keysym must be set first.
    meaning.event.text = keysymText(meaning.event.keysym);
    return meaning;
}

// The keyboard focus came or went. Focus moving between a window and its inside, or following
// the pointer, is no change for the window; a grab's start (a window manager's key) is no change
// either, but a press held here can no longer end here.
X11Meaning focusChange(const xcb_generic_event_t& e, bool in) {
    auto f = as<xcb_focus_in_event_t>(e);
    // This must come before the next test, which would drop a FocusOut with mode Grab along with
    // the other grab news.
    if (!in && f.mode == XCB_NOTIFY_MODE_GRAB) return report(Kind::PointerLost, f.event);
    // A FocusIn with mode Ungrab passes, so the toolkit can get a FocusIn without a FocusOut
    // before it.
    if (f.mode == XCB_NOTIFY_MODE_GRAB || (!in && f.mode == XCB_NOTIFY_MODE_UNGRAB)) return {};
    if (f.detail == XCB_NOTIFY_DETAIL_INFERIOR || f.detail == XCB_NOTIFY_DETAIL_POINTER ||
        f.detail == XCB_NOTIFY_DETAIL_POINTER_ROOT || f.detail == XCB_NOTIFY_DETAIL_NONE)
        return {};
    return report(in ? Kind::FocusIn : Kind::FocusOut, f.event);
}

uint32_t upperCase(uint32_t keysym) {
    // Latin-1 capitals lie 0x20 below their small letters: 0xe9 becomes 0xc9. 0xf7 is the division
    // sign, not a letter, and 0xff is left alone because its capital is outside Latin-1.
    if ((keysym >= 'a' && keysym <= 'z') || (keysym >= 0xe0 && keysym <= 0xfe && keysym != 0xf7))
        return keysym - 0x20;
    return keysym;
}

bool keypad(uint32_t keysym) { return keysym >= 0xff80 && keysym <= 0xffbd; }

// Another client (often the window manager) grabbed the pointer or the keyboard: the release
// of a press that began here will not come to us. (Only focus changes happen while grabbed.)
X11Meaning grabbed(xcb_window_t window, uint8_t mode) {
    // Normal and Ungrab crossings give an empty meaning, so a pointer that simply leaves the
    // window is not reported.
    bool taken = mode == XCB_NOTIFY_MODE_GRAB || mode == XCB_NOTIFY_MODE_WHILE_GRABBED;
    return taken ? report(Kind::PointerLost, window) : X11Meaning{};
}

// The core requests this program makes, by major opcode.
std::string_view coreRequest(uint8_t major) {
    // An opcode without a case gives an empty view, which describeX11Error words as an unknown
    // name. The views point at literals, so they stay valid after the return.
    switch (major) {
    case XCB_CREATE_WINDOW: return "CreateWindow";
    case XCB_CHANGE_WINDOW_ATTRIBUTES: return "ChangeWindowAttributes";
    case XCB_DESTROY_WINDOW: return "DestroyWindow";
    case XCB_MAP_WINDOW: return "MapWindow";
    case XCB_CONFIGURE_WINDOW: return "ConfigureWindow";
    case XCB_INTERN_ATOM: return "InternAtom";
    case XCB_CHANGE_PROPERTY: return "ChangeProperty";
    case XCB_GET_PROPERTY: return "GetProperty";
    case XCB_SEND_EVENT: return "SendEvent";
    case XCB_QUERY_POINTER: return "QueryPointer";
    case XCB_TRANSLATE_COORDINATES: return "TranslateCoordinates";
    case XCB_GET_INPUT_FOCUS: return "GetInputFocus";
    case XCB_OPEN_FONT: return "OpenFont";
    case XCB_QUERY_FONT: return "QueryFont";
    case XCB_CREATE_PIXMAP: return "CreatePixmap";
    case XCB_FREE_PIXMAP: return "FreePixmap";
    case XCB_CREATE_GC: return "CreateGC";
    case XCB_FREE_GC: return "FreeGC";
    case XCB_PUT_IMAGE: return "PutImage";
    case XCB_IMAGE_TEXT_8: return "ImageText8";
    case XCB_CREATE_COLORMAP: return "CreateColormap";
    case XCB_FREE_COLORMAP: return "FreeColormap";
    case XCB_QUERY_EXTENSION: return "QueryExtension";
    default: return {};
    }
}

std::string_view shmRequest(uint16_t minor) {
    // The minor opcode is the index, so the order of the names must not change.
    constexpr std::array<std::string_view, 8> names{"QueryVersion", "Attach",       "Detach",
                                                    "PutImage",     "GetImage",     "CreatePixmap",
                                                    "AttachFd",     "CreateSegment"};
    return minor < names.size() ? names[minor] : std::string_view();
}

std::string_view randrRequest(uint16_t minor) {
    if (minor == 0) return "QueryVersion";
    if (minor == 42) return "GetMonitors";
    return {};
}

std::string_view coreError(uint8_t code) {
    // Indexed by error code. Code 0 is no error and keeps an empty name; codes past 17 give an
    // empty view too, and extension errors get their names in describeX11Error.
    constexpr std::array<std::string_view, 18> names{
        "",          "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
        "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
        "BadColor",  "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};
    return code < names.size() ? names[code] : std::string_view();
}

}  // namespace

uint32_t x11Keysym(const X11Keymap& keymap, uint8_t code, uint16_t state) {
    // A code below firstCode would make the difference negative and, once cast, a huge index.
    if (code < keymap.firstCode || keymap.perCode == 0) return 0;
    // The table is one row of perCode keysyms per key: with firstCode 8 and perCode 4, code 38
    // starts at 30 * 4 = 120.
    const size_t at = static_cast<size_t>(code - keymap.firstCode) * keymap.perCode;
    // The whole row must lie in the table, since column() checks only against the row's width.
    if (at + keymap.perCode > keymap.keysyms.size()) return 0;
    // Columns the row lacks read as 0, so a keymap with two keysyms per key never selects the
    // second group.
    auto column = [&](size_t i) { return i < keymap.perCode ? keymap.keysyms[at + i] : 0u; };
    // The second group where the state asks for it and the key has one.
    size_t group = ((state >> 13) & 3) != 0 && (column(2) || column(3)) ? 2 : 0;
    // Each group is a pair, unshifted then shifted. State 0x2000 is group 1 and reads columns 2
    // and 3; groups 2 and 3 read the same pair.
    uint32_t lower = column(group);
    uint32_t upper = column(group + 1);
    // A key listing only 'a' still gives 'A' with Shift; a keysym without a capital stays itself.
    if (!upper) upper = upperCase(lower);
    const bool shift = state & XCB_MOD_MASK_SHIFT;
    const bool lock = state & XCB_MOD_MASK_LOCK;
    // Keypad digits sit in the shifted column, so Num Lock alone picks upper (KP_7) and Shift or
    // Caps Lock turns it back to lower (KP_Home). This has to precede the plain Shift rule, which
    // would give upper.
    if ((state & XCB_MOD_MASK_2) && keypad(upper)) return shift || lock ? lower : upper;
    if (shift) return upper;
    // Caps Lock raises letters instead of taking the shifted column: a key with '1' and '!' still
    // gives '1'.
    if (lock) return upperCase(lower);
    return lower;
}

xcb_timestamp_t x11EventTime(const xcb_generic_event_t& e) {
    // The top bit marks an event sent by another client; without the mask such events would match
    // no case.
    switch (e.response_type & ~0x80) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    // Key, button and motion events keep the time at the same offset, so one struct reads them
    // all.
    case XCB_MOTION_NOTIFY: return as<xcb_button_press_event_t>(e).time;
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: return as<xcb_enter_notify_event_t>(e).time;
    case XCB_PROPERTY_NOTIFY: return as<xcb_property_notify_event_t>(e).time;
    default: return 0;
    }
}

std::string describeX11Error(const xcb_generic_error_t& error, const X11ExtensionCodes& codes) {
    std::string_view request, extension, name = coreError(error.error_code);
    // A major code of 0 means the extension is missing, so it is ruled out before comparing.
    if (codes.shmMajor && error.major_code == codes.shmMajor) {
        extension = "MIT-SHM ";
        request = shmRequest(error.minor_code);
    } else if (codes.randrMajor && error.major_code == codes.randrMajor) {
        extension = "RANDR ";
        request = randrRequest(error.minor_code);
    } else if (error.major_code < 128) {
        // Majors from 128 up belong to extensions; one that matched neither above keeps an empty
        // request name.
        request = coreRequest(error.major_code);
    }
    if (codes.shmFirstError && error.error_code == codes.shmFirstError) name = "BadShmSeg";
    // The server gives each extension a first error number and its errors count up from there:
    // with 147 as the first, code 149 is BadMode.
    if (codes.randrFirstError && error.error_code >= codes.randrFirstError &&
        error.error_code < codes.randrFirstError + 4) {
        constexpr std::array<std::string_view, 4> randr{"BadOutput", "BadCrtc", "BadMode", "BadProvider"};
        name = randr[error.error_code - codes.randrFirstError];
    }
    // A full line reads "X error BadMatch (8) for request PutImage (72.0) on resource 0x1e00003".
    std::string line = "X error ";
    line += name.empty() ? "of an unknown kind" : name;
    line += " (" + std::to_string(error.error_code) + ") for request ";
    line += extension;
    line += request.empty() ? "of an unknown name" : request;
    line += " (" + std::to_string(error.major_code) + "." + std::to_string(error.minor_code) + ")";
    if (error.resource_id) {
        // The longest id, "0x" with eight digits and the terminator, takes 11 bytes.
        char id[16];
        std::snprintf(id, sizeof id, "0x%x", static_cast<unsigned>(error.resource_id));
        line += " on resource ";
        line += id;
    }
    return line;
}

X11Meaning translateX11Event(const xcb_generic_event_t& e, const X11ProtocolAtoms& atoms,
                             const X11Keymap& keymap) {
    switch (e.response_type & ~0x80) {  // events sent by other clients count the same
    case XCB_BUTTON_PRESS: return button(e, Kind::MouseDown);
    case XCB_BUTTON_RELEASE: return button(e, Kind::MouseUp);
    case XCB_MOTION_NOTIFY: {
        auto m = as<xcb_motion_notify_event_t>(e);
        return report(Kind::MouseMove, m.event, m.event_x, m.event_y);
    }
    case XCB_KEY_PRESS: return key(e, Kind::Key, keymap);
    case XCB_KEY_RELEASE: return key(e, Kind::KeyUp, keymap);
    case XCB_EXPOSE: {
        auto x = as<xcb_expose_event_t>(e);
        X11Meaning meaning = report(Kind::Expose, x.window);
        // Each exposed rectangle becomes its own report; the event's count of those still to
        // follow is not passed on.
        meaning.event.area = {x.x, x.y, x.width, x.height};
        return meaning;
    }
    // The struct also has an `event` field, the window the news was selected on; `window` is the
    // one that is gone.
    case XCB_DESTROY_NOTIFY: return report(Kind::Destroyed, as<xcb_destroy_notify_event_t>(e).window);
    case XCB_LEAVE_NOTIFY: {
        auto l = as<xcb_leave_notify_event_t>(e);
        return grabbed(l.event, l.mode);
    }
    case XCB_FOCUS_IN: return focusChange(e, true);
    case XCB_FOCUS_OUT: return focusChange(e, false);
    case XCB_CLIENT_MESSAGE: return clientMessage(e, atoms);
    default: return {};  // errors (type 0), map and configure news, extension events
    }
}

xcb_client_message_event_t pingAnswer(const xcb_client_message_event_t& ping, xcb_window_t root) {
    // The copied data still names the pinged window and its timestamp, by which the window manager
    // matches the answer.
    xcb_client_message_event_t answer = ping;
    answer.response_type = XCB_CLIENT_MESSAGE;
    answer.window = root;
    return answer;
}

std::string X11ErrorsTold::lineFor(const xcb_generic_error_t& error, const X11ExtensionCodes& codes) {
    // The fields don't overlap: major 130, minor 3, error 10 make 0x8200030a.
    const uint32_t key =
        uint32_t{error.major_code} << 24 | uint32_t{error.minor_code} << 8 | error.error_code;
    // insert reports true only for a new key, so the line is built just once per key.
    return told_.insert(key).second ? describeX11Error(error, codes) : std::string();
}
