// Tests of the X11 event translation: which xcb events reach the toolkit, and as what.
#include "platform/backend/x11_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

// Checks how raw xcb events become X11Meaning values, mostly through one table. Small builders
// fill typed xcb structs for a fixed window, raw() turns them into the generic event that
// translateX11Event takes, and matching builders make the meaning expected of it. cases() pairs
// the two, and two tests walk it, once as it stands and once with the sent flag added. The other
// tests cover keys without a mapping, the answer to a ping, the wording of X errors and which of
// them are told, and event timestamps. GoogleTest calls PrintTo to show a meaning when a
// comparison fails.
void PrintTo(const X11Meaning& m, std::ostream* out) {
    const DisplayEvent& e = m.event;
    *out << "action " << m.action << " kind " << e.kind << " window " << e.window << " at " << e.x << ","
         << e.y << " button " << e.button << " key " << e.key << " keysym " << e.keysym << " modifiers "
         << e.modifiers << " time " << e.time << " text '" << e.text << "' area " << e.area.x << ","
         << e.area.y << " " << e.area.w << "x" << e.area.h;
}

namespace {

using Kind = DisplayEvent::Kind;

// The expected meanings carry this id, so a translation that read the root, child or parent field
// would yield kOther and fail.
constexpr xcb_window_t kWindow = 0x1200007;
constexpr xcb_window_t kOther = 0x1a00003;  // root, parent or child: never the one reported
// A server hands out atom numbers at run time, so distinct invented ones serve; kUnknownAtom
// equals none of the three.
constexpr X11ProtocolAtoms kAtoms{301, 302, 303};
constexpr xcb_atom_t kUnknownAtom = 304;
// It is the top bit of response_type and the type lies in the seven below: a sent client message
// arrives as 0x80 | 33 = 161.
constexpr uint8_t kSent = 0x80;  // the flag of events another client sent

// T must be a plain struct no larger than xcb_generic_event_t, because sizeof typed bytes are
// written into one.
template <class T>
xcb_generic_event_t raw(const T& typed) {
    xcb_generic_event_t event{};
    // Copying the bytes avoids reading one struct through a pointer to another type. Where the
    // typed struct is shorter, the rest of the event stays zero.
    std::memcpy(&event, &typed, sizeof typed);
    return event;
}

// Root coordinates differ from the window's, so that reading the wrong pair shows.
xcb_generic_event_t pointer(uint8_t type, uint8_t button, int16_t x, int16_t y) {
    // One struct serves presses, releases and motion, since xcb lays all three out alike.
    xcb_button_press_event_t e{};
    e.response_type = type;
    e.detail = button;
    e.root = kOther;
    e.event = kWindow;
    e.child = kOther;
    // A press at 10,20 has the root coordinates 310,220. The sum is computed as int, hence the
    // cast back.
    e.root_x = static_cast<int16_t>(x + 300);
    e.root_y = static_cast<int16_t>(y + 200);
    e.event_x = x;
    e.event_y = y;
    e.same_screen = 1;
    return raw(e);
}

// Releases share the layout of presses. The time is the one keyReported() expects, so the two must
// change together.
xcb_generic_event_t key(uint8_t type, uint8_t code, uint16_t state = 0) {
    xcb_key_press_event_t e{};
    e.response_type = type;
    e.detail = code;
    e.time = 4242;
    e.root = kOther;
    e.event = kWindow;
    e.state = state;
    return raw(e);
}

// The protocol's sizes are unsigned 16-bit. The table's 40000 fits, but read as a signed value it
// would come out as -25536.
xcb_generic_event_t expose(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    xcb_expose_event_t e{};
    e.response_type = XCB_EXPOSE;
    e.window = kWindow;
    e.x = x;
    e.y = y;
    e.width = w;
    e.height = h;
    return raw(e);
}

// Selected on a parent, the news names the parent as `event` and the destroyed one as `window`.
xcb_generic_event_t destroyed() {
    xcb_destroy_notify_event_t e{};
    e.response_type = XCB_DESTROY_NOTIFY;
    e.event = kOther;
    e.window = kWindow;
    return raw(e);
}

// Enter and leave share a struct, and the table varies just the type and the mode: of its
// crossings, the leave with the grab mode alone is reported.
xcb_generic_event_t crossing(uint8_t type, uint8_t mode) {
    xcb_leave_notify_event_t e{};
    e.response_type = type;
    e.detail = XCB_NOTIFY_DETAIL_ANCESTOR;
    e.root = kOther;
    e.event = kWindow;
    e.mode = mode;
    return raw(e);
}

// The default detail stands for focus moving between unrelated windows. The rows about the
// window's own inside or the pointer pass another one, which turns a reported event into an
// ignored one.
xcb_generic_event_t focus(uint8_t type, uint8_t mode, uint8_t detail = XCB_NOTIFY_DETAIL_NONLINEAR) {
    xcb_focus_out_event_t e{};
    e.response_type = type;
    e.detail = detail;
    e.event = kWindow;
    e.mode = mode;
    return raw(e);
}

// Returns the typed event because the ping test reads its fields; the table wraps it in raw().
// Type, protocol and format can each be made wrong on their own, and each then makes the message
// one to ignore.
xcb_client_message_event_t protocolMessage(xcb_atom_t type, xcb_atom_t protocol, uint8_t format = 32) {
    xcb_client_message_event_t e{};
    // Client messages come from other clients, so the flag is there from the start and the second
    // walk over the table leaves these rows unchanged.
    e.response_type = kSent | XCB_CLIENT_MESSAGE;
    e.format = format;
    e.sequence = 77;
    e.window = kWindow;
    e.type = type;
    // The first word names the protocol; the time and the window after it are what a ping's answer
    // has to bring back.
    e.data.data32[0] = protocol;
    e.data.data32[1] = 123456;  // the server time of the request
    e.data.data32[2] = kWindow;
    return e;
}

// All other fields stay zero, as the rows using this expect the event to be ignored by its type.
// Type 0 is how xcb delivers an error, and 90 lies in the range 64 to 127 that X leaves to
// extensions.
xcb_generic_event_t ofType(uint8_t type) {
    xcb_generic_event_t e{};
    e.response_type = type;
    return e;
}

// Fields not set here keep the defaults of X11Meaning, so a row also states that, for example, a
// button press brings no key and no text.
X11Meaning reported(Kind kind, int x = 0, int y = 0, int button = 0) {
    X11Meaning m;
    m.action = X11Meaning::Report;
    m.event.kind = kind;
    m.event.window = kWindow;
    m.event.x = x;
    m.event.y = y;
    m.event.button = button;
    return m;
}

// Codes 38 ("a A"), 79 (the keypad's 7) and 106 (the keypad's slash) as a US layout maps them,
// with a second group on 38 ("ф Ф" as Unicode keysyms).
constexpr uint8_t kFirstCode = 8;
// Each code owns four slots: plain and shifted of the first group, then plain and shifted of the
// second. Slots left at 0 mean no keysym, which is why code 255 is expected without one.
X11Keymap usKeymap() {
    // 248 codes of 4 slots make 992 entries, enough for the highest code an event can carry.
    X11Keymap map{kFirstCode, 4, std::vector<uint32_t>((255 - kFirstCode + 1) * 4, 0)};
    auto set = [&](uint8_t code, std::vector<uint32_t> syms) {
        // Code 38 starts at (38 - 8) * 4 = 120, so its four keysyms fill 120 to 123. A list longer
        // than four would run into the next code's slots.
        for (size_t i = 0; i < syms.size(); ++i) map.keysyms[(code - kFirstCode) * 4 + i] = syms[i];
    };
    set(38, {'a', 'A', 0x1000444, 0x1000424});
    set(79, {0xff95, 0xffb7});  // KP_Home, KP_7
    set(106, {0xffaf});         // KP_Divide
    set(118, {0xff63});         // Insert
    return map;
}

// The modifiers expected are the event's state as it came, with group bits and pointer buttons
// left in. The time matches the one key() sets.
X11Meaning keyReported(uint32_t code, uint32_t keysym = 0, const std::string& text = "", uint16_t state = 0,
                       Kind kind = Kind::Key) {
    X11Meaning m = reported(kind);
    m.event.key = code;
    m.event.keysym = keysym;
    m.event.modifiers = state;
    m.event.time = 4242;
    m.event.text = text;
    return m;
}

// The position is expected in the area alone; the event's own x and y stay at their defaults.
X11Meaning exposeReported(Rect area) {
    X11Meaning m = reported(Kind::Expose);
    m.event.area = area;
    return m;
}

// Here the action tells what to do, so the event carries no more than the window and its kind
// stays at the default.
X11Meaning pingAsked() {
    X11Meaning m;
    m.action = X11Meaning::AnswerPing;
    m.event.window = kWindow;
    return m;
}

// The name goes into the failure message, which is how a broken row is found, since the tests loop
// over the table instead of making a test for each row.
struct Case {
    std::string name;
    xcb_generic_event_t event;
    X11Meaning expected;
};

// In the key rows, 1 << 13 in the state selects the second group, so code 38 reads slot 2, or slot
// 3 with shift. Num lock picks a keypad key's second keysym and shift undoes that: code 79 gives
// 0xff95, then 0xffb7, then 0xff95 again. A key with a single keysym keeps it under shift. Among
// the buttons, 4 to 7 are the wheel and ignored, while 8 is reported as button 0.
std::vector<Case> cases() {
    // A default meaning stands for an event the toolkit does not hear of.
    const X11Meaning ignored;
    return {
        {"left press", pointer(XCB_BUTTON_PRESS, 1, 10, 20), reported(Kind::MouseDown, 10, 20, 1)},
        {"middle press", pointer(XCB_BUTTON_PRESS, 2, 0, 0), reported(Kind::MouseDown, 0, 0, 2)},
        {"right release", pointer(XCB_BUTTON_RELEASE, 3, 5, 6), reported(Kind::MouseUp, 5, 6, 3)},
        {"left release outside, while the press holds the pointer", pointer(XCB_BUTTON_RELEASE, 1, -40, 900),
         reported(Kind::MouseUp, -40, 900, 1)},
        {"extra button press", pointer(XCB_BUTTON_PRESS, 8, 1, 2), reported(Kind::MouseDown, 1, 2, 0)},
        {"wheel up press", pointer(XCB_BUTTON_PRESS, 4, 1, 2), ignored},
        {"wheel down release", pointer(XCB_BUTTON_RELEASE, 5, 1, 2), ignored},
        {"wheel left press", pointer(XCB_BUTTON_PRESS, 6, 1, 2), ignored},
        {"wheel right press", pointer(XCB_BUTTON_PRESS, 7, 1, 2), ignored},
        {"motion", pointer(XCB_MOTION_NOTIFY, 0, 33, 44), reported(Kind::MouseMove, 33, 44)},
        {"motion left of the window", pointer(XCB_MOTION_NOTIFY, 0, -3, 4), reported(Kind::MouseMove, -3, 4)},
        {"key press", key(XCB_KEY_PRESS, 38), keyReported(38, 'a', "a")},
        {"highest key code, which the layout leaves empty", key(XCB_KEY_PRESS, 255), keyReported(255)},
        {"key release", key(XCB_KEY_RELEASE, 38), keyReported(38, 'a', "a", 0, Kind::KeyUp)},
        {"shifted", key(XCB_KEY_PRESS, 38, XCB_MOD_MASK_SHIFT),
         keyReported(38, 'A', "A", XCB_MOD_MASK_SHIFT)},
        {"caps lock", key(XCB_KEY_PRESS, 38, XCB_MOD_MASK_LOCK),
         keyReported(38, 'A', "A", XCB_MOD_MASK_LOCK)},
        {"second group", key(XCB_KEY_PRESS, 38, 1 << 13), keyReported(38, 0x1000444, "ф", 1 << 13)},
        {"second group shifted", key(XCB_KEY_PRESS, 38, 1 << 13 | XCB_MOD_MASK_SHIFT),
         keyReported(38, 0x1000424, "Ф", 1 << 13 | XCB_MOD_MASK_SHIFT)},
        {"keypad without num lock", key(XCB_KEY_PRESS, 79), keyReported(79, 0xff95)},
        {"keypad with num lock", key(XCB_KEY_PRESS, 79, XCB_MOD_MASK_2),
         keyReported(79, 0xffb7, "7", XCB_MOD_MASK_2)},
        {"keypad with num lock and shift", key(XCB_KEY_PRESS, 79, XCB_MOD_MASK_2 | XCB_MOD_MASK_SHIFT),
         keyReported(79, 0xff95, "", XCB_MOD_MASK_2 | XCB_MOD_MASK_SHIFT)},
        {"a one-keysym key shifted", key(XCB_KEY_PRESS, 106, XCB_MOD_MASK_SHIFT),
         keyReported(106, 0xffaf, "/", XCB_MOD_MASK_SHIFT)},
        {"a screen reader's modifier held, control too", key(XCB_KEY_PRESS, 118, XCB_MOD_MASK_CONTROL),
         keyReported(118, 0xff63, "", XCB_MOD_MASK_CONTROL)},
        {"release of a key pressed with the pointer's button held",
         key(XCB_KEY_RELEASE, 79, XCB_BUTTON_MASK_1),
         keyReported(79, 0xff95, "", XCB_BUTTON_MASK_1, Kind::KeyUp)},
        {"expose", expose(3, 4, 50, 60), exposeReported({3, 4, 50, 60})},
        {"expose of a large window", expose(0, 0, 40000, 3000), exposeReported({0, 0, 40000, 3000})},
        {"destroyed", destroyed(), reported(Kind::Destroyed)},
        {"leave: another client grabs the pointer", crossing(XCB_LEAVE_NOTIFY, XCB_NOTIFY_MODE_GRAB),
         reported(Kind::PointerLost)},
        {"leave: pointer moves out", crossing(XCB_LEAVE_NOTIFY, XCB_NOTIFY_MODE_NORMAL), ignored},
        {"leave: a grab ends", crossing(XCB_LEAVE_NOTIFY, XCB_NOTIFY_MODE_UNGRAB), ignored},
        {"enter: grab", crossing(XCB_ENTER_NOTIFY, XCB_NOTIFY_MODE_GRAB), ignored},
        {"focus out: keyboard grabbed", focus(XCB_FOCUS_OUT, XCB_NOTIFY_MODE_GRAB),
         reported(Kind::PointerLost)},
        {"focus out: switched while grabbed (Alt+Tab)", focus(XCB_FOCUS_OUT, XCB_NOTIFY_MODE_WHILE_GRABBED),
         reported(Kind::FocusOut)},
        {"focus out: another window focused", focus(XCB_FOCUS_OUT, XCB_NOTIFY_MODE_NORMAL),
         reported(Kind::FocusOut)},
        {"focus out: grab ends", focus(XCB_FOCUS_OUT, XCB_NOTIFY_MODE_UNGRAB), ignored},
        {"focus out: to the window's inside",
         focus(XCB_FOCUS_OUT, XCB_NOTIFY_MODE_NORMAL, XCB_NOTIFY_DETAIL_INFERIOR), ignored},
        {"focus out: following the pointer",
         focus(XCB_FOCUS_OUT, XCB_NOTIFY_MODE_NORMAL, XCB_NOTIFY_DETAIL_POINTER), ignored},
        {"focus in: grab", focus(XCB_FOCUS_IN, XCB_NOTIFY_MODE_GRAB), ignored},
        {"focus in: window manager focuses it", focus(XCB_FOCUS_IN, XCB_NOTIFY_MODE_NORMAL),
         reported(Kind::FocusIn)},
        {"focus in: switched while grabbed", focus(XCB_FOCUS_IN, XCB_NOTIFY_MODE_WHILE_GRABBED),
         reported(Kind::FocusIn)},
        {"focus in: a grab ends on it", focus(XCB_FOCUS_IN, XCB_NOTIFY_MODE_UNGRAB), reported(Kind::FocusIn)},
        {"focus in: from its own inside",
         focus(XCB_FOCUS_IN, XCB_NOTIFY_MODE_NORMAL, XCB_NOTIFY_DETAIL_INFERIOR), ignored},
        {"focus in: pointer root",
         focus(XCB_FOCUS_IN, XCB_NOTIFY_MODE_NORMAL, XCB_NOTIFY_DETAIL_POINTER_ROOT), ignored},
        {"close button", raw(protocolMessage(kAtoms.protocols, kAtoms.deleteWindow)),
         reported(Kind::CloseRequest)},
        {"ping", raw(protocolMessage(kAtoms.protocols, kAtoms.ping)), pingAsked()},
        {"unknown protocol", raw(protocolMessage(kAtoms.protocols, kUnknownAtom)), ignored},
        {"delete under another message type", raw(protocolMessage(kUnknownAtom, kAtoms.deleteWindow)),
         ignored},
        {"delete in 8-bit format", raw(protocolMessage(kAtoms.protocols, kAtoms.deleteWindow, 8)), ignored},
        {"error", ofType(0), ignored},
        {"unmap", ofType(XCB_UNMAP_NOTIFY), ignored},
        {"configure", ofType(XCB_CONFIGURE_NOTIFY), ignored},
        {"reparent", ofType(XCB_REPARENT_NOTIFY), ignored},
        {"generic extension event", ofType(XCB_GE_GENERIC), ignored},
        {"extension event", ofType(90), ignored},
    };
}

TEST(X11Events, TranslatesEachKind) {
    // EXPECT, unlike ASSERT, lets the loop go on, so one run shows all the rows that fail.
    for (const Case& c : cases())
        EXPECT_EQ(translateX11Event(c.event, kAtoms, usKeymap()), c.expected) << c.name;
}

// Events another client sent (xdotool's, a window manager's) carry a flag and mean the same.
TEST(X11Events, SentEventsMeanTheSame) {
    // Taken by value because the flag is written into it. The error row becomes 0x80 this way and
    // must still be ignored.
    for (Case c : cases()) {
        c.event.response_type |= kSent;
        EXPECT_EQ(translateX11Event(c.event, kAtoms, usKeymap()), c.expected) << c.name;
    }
}

// Before the mapping is known, or for a code past its end, keys still arrive, without keysyms.
TEST(X11Events, KeysWithoutAMappingHaveNoKeysym) {
    // Leaving out the keymap stands for the time before the mapping is known: code, time and
    // window arrive, keysym and text do not.
    EXPECT_EQ(translateX11Event(key(XCB_KEY_PRESS, 38), kAtoms), keyReported(38));
    X11Keymap shortMap = usKeymap();
    // 4 * (40 - 8) = 128 entries cover the codes 8 to 39. Code 38 is still inside, while code 79
    // would start at entry 284, past the end.
    shortMap.keysyms.resize(4 * (40 - kFirstCode));
    EXPECT_EQ(x11Keysym(shortMap, 38, 0), uint32_t{'a'});
    EXPECT_EQ(x11Keysym(shortMap, 79, 0), 0u);
    // Code 3 lies below the first code, so its index would be negative; it has to be ruled out
    // before the table is read.
    EXPECT_EQ(x11Keysym(shortMap, 3, 0), 0u);
}

// The window manager waits for its message to come back to the root, timestamp and window intact.
TEST(X11Events, PingAnswerGoesToTheRootUnchanged) {
    const xcb_client_message_event_t ping = protocolMessage(kAtoms.protocols, kAtoms.ping);
    const xcb_client_message_event_t answer = pingAnswer(ping, kOther);
    // The ping came with the sent flag and the answer must not have it: the server sets the flag
    // itself when it passes a sent event on.
    EXPECT_EQ(answer.response_type, XCB_CLIENT_MESSAGE);
    EXPECT_EQ(answer.window, kOther);
    EXPECT_EQ(answer.type, kAtoms.protocols);
    EXPECT_EQ(answer.format, 32);
    // Compares all five words, so the unused zeros must survive as well as the time and the
    // window.
    EXPECT_EQ(std::memcmp(answer.data.data32, ping.data.data32, sizeof ping.data.data32), 0);
}

}  // namespace

namespace {

xcb_generic_error_t xError(uint8_t code, uint8_t major, uint16_t minor, uint32_t resource) {
    xcb_generic_error_t e{};
    // A response type of 0 is what tells an error from an event in the stream xcb delivers.
    e.response_type = 0;
    e.error_code = code;
    e.major_code = major;
    e.minor_code = minor;
    e.resource_id = resource;
    return e;
}

// MIT-SHM and RANDR as a server may number them.
constexpr X11ExtensionCodes kCodes{130, 128, 140, 147};

// An extension's errors count up from its first: with MIT-SHM at 128 that code is BadShmSeg, and
// with RANDR at 147 the code 148 is BadCrtc. Request 140.7 shows a known extension with a request
// that has no name here. A resource of 0 drops the end of the line.
TEST(X11Errors, OneLineNamesTheRequestAndTheError) {
    struct Case {
        xcb_generic_error_t error;
        std::string line;
    };
    for (const Case& c : {
             Case{xError(8, XCB_PUT_IMAGE, 0, 0x1200007),
                  "X error BadMatch (8) for request PutImage (72.0) on resource 0x1200007"},
             Case{xError(16, XCB_PUT_IMAGE, 0, 0), "X error BadLength (16) for request PutImage (72.0)"},
             Case{xError(3, XCB_CHANGE_PROPERTY, 0, 0x400001),
                  "X error BadWindow (3) for request ChangeProperty (18.0) on resource 0x400001"},
             Case{xError(128, 130, 3, 0x1a00003),
                  "X error BadShmSeg (128) for request MIT-SHM PutImage (130.3) on resource 0x1a00003"},
             Case{xError(10, 130, 6, 0), "X error BadAccess (10) for request MIT-SHM AttachFd (130.6)"},
             Case{xError(11, 140, 42, 0), "X error BadAlloc (11) for request RANDR GetMonitors (140.42)"},
             Case{xError(148, 140, 7, 0),
                  "X error BadCrtc (148) for request RANDR of an unknown name (140.7)"},
             Case{xError(200, 155, 1, 0),
                  "X error of an unknown kind (200) for request of an unknown name (155.1)"},
         })
        EXPECT_EQ(describeX11Error(c.error, kCodes), c.line);
    // On a server without the extensions, their numbers mean nothing.
    EXPECT_EQ(describeX11Error(xError(128, 130, 3, 0), {}),
              "X error of an unknown kind (128) for request of an unknown name (130.3)");
}

// An error is told once for its request and code: again on another resource it is not, another
// request (or another of an extension's requests) or another code is.
TEST(X11Errors, EachRequestAndCodeIsToldOnce) {
    // One object lives through all the rows, so their order matters: each answer depends on the
    // errors before it.
    X11ErrorsTold told;
    struct Case {
        const char* name;
        xcb_generic_error_t error;
        // When false, lineFor() has to return an empty string.
        bool toldNow;
    };
    for (const Case& c : {
             Case{"first BadMatch on PutImage", xError(8, XCB_PUT_IMAGE, 0, 0x1200007), true},
             Case{"the same again", xError(8, XCB_PUT_IMAGE, 0, 0x1200007), false},
             Case{"the same on another window", xError(8, XCB_PUT_IMAGE, 0, 0x1400002), false},
             Case{"another code on PutImage", xError(16, XCB_PUT_IMAGE, 0, 0x1200007), true},
             Case{"BadMatch on another request", xError(8, XCB_CHANGE_PROPERTY, 0, 0x1200007), true},
             Case{"MIT-SHM PutImage", xError(8, 130, 3, 0x1200007), true},
             Case{"MIT-SHM AttachFd, the same extension", xError(8, 130, 6, 0x1200007), true},
             Case{"MIT-SHM AttachFd again", xError(8, 130, 6, 0), false},
         })
        EXPECT_EQ(told.lineFor(c.error, kCodes), c.toldNow ? describeX11Error(c.error, kCodes) : "")
            << c.name;
}

TEST(X11Events, TimestampsComeFromInputCrossingAndPropertyNews) {
    xcb_button_press_event_t press{};
    press.response_type = XCB_BUTTON_RELEASE;
    press.time = 123456;
    EXPECT_EQ(x11EventTime(raw(press)), 123456u);
    xcb_key_press_event_t keyPress{};
    // The sent flag must be masked off before the type is looked at, or this event would seem to
    // have no time.
    keyPress.response_type = XCB_KEY_PRESS | kSent;
    keyPress.time = 77;
    EXPECT_EQ(x11EventTime(raw(keyPress)), 77u);
    xcb_enter_notify_event_t leave{};
    leave.response_type = XCB_LEAVE_NOTIFY;
    leave.time = 5;
    EXPECT_EQ(x11EventTime(raw(leave)), 5u);
    // Here the time follows the window and the atom, at byte 12 instead of byte 4 as in input and
    // crossing events, so it needs a read of its own.
    xcb_property_notify_event_t property{};
    property.response_type = XCB_PROPERTY_NOTIFY;
    property.time = 99;
    EXPECT_EQ(x11EventTime(raw(property)), 99u);
    // Neither of these two kinds carries a time. A blind read at the input events' offset would
    // return a window id instead of 0.
    EXPECT_EQ(x11EventTime(expose(1, 2, 3, 4)), 0u);
    EXPECT_EQ(x11EventTime(destroyed()), 0u);
}

}  // namespace
