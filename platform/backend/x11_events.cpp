// Turns xcb events into display events: buttons, motion, keys, damage, grabs, manager messages.
#include "platform/backend/x11_events.h"

#include <cstring>

namespace {

using Kind = DisplayEvent::Kind;

// The event as the struct its type names; copied, as xcb hands out only the generic one.
template <class T>
T as(const xcb_generic_event_t& event) {
    static_assert(sizeof(T) <= sizeof(xcb_generic_event_t));
    T typed;
    std::memcpy(&typed, &event, sizeof typed);
    return typed;
}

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
    if (b.detail >= 4 && b.detail <= 7) return {};
    X11Meaning meaning = report(kind, b.event, b.event_x, b.event_y);
    meaning.event.button = b.detail <= 3 ? b.detail : 0;
    return meaning;
}

X11Meaning clientMessage(const xcb_generic_event_t& e, const X11ProtocolAtoms& atoms) {
    auto c = as<xcb_client_message_event_t>(e);
    if (c.type != atoms.protocols || c.format != 32) return {};
    if (c.data.data32[0] == atoms.deleteWindow) return report(Kind::CloseRequest, c.window);
    if (c.data.data32[0] != atoms.ping) return {};
    X11Meaning meaning;
    meaning.action = X11Meaning::AnswerPing;
    meaning.event.window = c.window;
    return meaning;
}

// Another client (often the window manager) grabbed the pointer or the keyboard: the release
// of a press that began here will not come to us. (Only focus changes happen while grabbed.)
X11Meaning grabbed(xcb_window_t window, uint8_t mode) {
    bool taken = mode == XCB_NOTIFY_MODE_GRAB || mode == XCB_NOTIFY_MODE_WHILE_GRABBED;
    return taken ? report(Kind::PointerLost, window) : X11Meaning{};
}

}  // namespace

X11Meaning translateX11Event(const xcb_generic_event_t& e, const X11ProtocolAtoms& atoms) {
    switch (e.response_type & ~0x80) {  // events sent by other clients count the same
    case XCB_BUTTON_PRESS: return button(e, Kind::MouseDown);
    case XCB_BUTTON_RELEASE: return button(e, Kind::MouseUp);
    case XCB_MOTION_NOTIFY: {
        auto m = as<xcb_motion_notify_event_t>(e);
        return report(Kind::MouseMove, m.event, m.event_x, m.event_y);
    }
    case XCB_KEY_PRESS: {
        auto k = as<xcb_key_press_event_t>(e);
        X11Meaning meaning = report(Kind::Key, k.event);
        meaning.event.key = k.detail;
        return meaning;
    }
    case XCB_EXPOSE: {
        auto x = as<xcb_expose_event_t>(e);
        X11Meaning meaning = report(Kind::Expose, x.window);
        meaning.event.area = {x.x, x.y, x.width, x.height};
        return meaning;
    }
    case XCB_DESTROY_NOTIFY: return report(Kind::Destroyed, as<xcb_destroy_notify_event_t>(e).window);
    case XCB_LEAVE_NOTIFY: {
        auto l = as<xcb_leave_notify_event_t>(e);
        return grabbed(l.event, l.mode);
    }
    case XCB_FOCUS_OUT: {
        auto f = as<xcb_focus_out_event_t>(e);
        return grabbed(f.event, f.mode);
    }
    case XCB_CLIENT_MESSAGE: return clientMessage(e, atoms);
    default: return {};  // errors (type 0), map and configure news, extension events
    }
}

xcb_client_message_event_t pingAnswer(const xcb_client_message_event_t& ping, xcb_window_t root) {
    xcb_client_message_event_t answer = ping;
    answer.response_type = XCB_CLIENT_MESSAGE;
    answer.window = root;
    return answer;
}
