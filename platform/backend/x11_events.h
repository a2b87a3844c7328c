// What the X server's events mean to the toolkit: pure translation, no connection involved.
#pragma once

#include "platform/backend/display.h"

#include <xcb/xcb.h>

#include <set>
#include <string>
#include <vector>

// The atoms that tell a window manager's client messages apart.
struct X11ProtocolAtoms {
    xcb_atom_t protocols = XCB_ATOM_NONE;     // WM_PROTOCOLS
    xcb_atom_t deleteWindow = XCB_ATOM_NONE;  // WM_DELETE_WINDOW
    xcb_atom_t ping = XCB_ATOM_NONE;          // _NET_WM_PING
};

// What the back end does with one event.
struct X11Meaning {
    enum Action {
        Ignore,
        Report,      // hand `event` to the toolkit, if `event.window` is one of ours
        AnswerPing,  // the window manager asks whether we are alive; `event.window` is asked
    };
    Action action = Ignore;
    DisplayEvent event;

    bool operator==(const X11Meaning&) const = default;
};

// The server's keyboard mapping as GetKeyboardMapping returns it: `perCode` keysyms for each
// code from `firstCode` on.
struct X11Keymap {
    uint8_t firstCode = 0;
    uint8_t perCode = 0;
    std::vector<uint32_t> keysyms;
};

// The keysym a key code makes under the modifier state, by the core protocol's rules: the XKB
// group in bits 13 and 14, Shift and Caps Lock, Num Lock (Mod2) on the keypad. 0 for none.
uint32_t x11Keysym(const X11Keymap& keymap, uint8_t code, uint16_t state);

// Reads one event or error as it came from xcb. A DestroyNotify is reported as Destroyed; telling
// it from the echo of our own closeWindow is the back end's business. Keys are reported by the
// keymap's keysyms (0 where it has none).
X11Meaning translateX11Event(const xcb_generic_event_t& event, const X11ProtocolAtoms& atoms,
                             const X11Keymap& keymap = {});

// The reply to a _NET_WM_PING: the same message, sent back to the root window.
xcb_client_message_event_t pingAnswer(const xcb_client_message_event_t& ping, xcb_window_t root);

// The server time an event carries (input, crossing, property news); 0 for those without one.
xcb_timestamp_t x11EventTime(const xcb_generic_event_t& event);

// Where the extensions we use got their numbers on this server; 0 where one is missing.
struct X11ExtensionCodes {
    uint8_t shmMajor = 0;
    uint8_t shmFirstError = 0;
    uint8_t randrMajor = 0;
    uint8_t randrFirstError = 0;
};

// One line naming an X error: the error's name and code, the request's name and opcodes.
std::string describeX11Error(const xcb_generic_error_t& error, const X11ExtensionCodes& codes);

// The X errors told so far, by request and error code, whatever resource each names: a fault
// repeated on every present is told in one line.
class X11ErrorsTold {
public:
    // The error's line the first time its request and code come (describeX11Error); empty once
    // they have been told.
    std::string lineFor(const xcb_generic_error_t& error, const X11ExtensionCodes& codes);

private:
    std::set<uint32_t> told_;
};
