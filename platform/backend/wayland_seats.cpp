// Every seat's pointer and keyboard: enters, moves, buttons and keys turned into the toolkit's news.
#include "platform/backend/wayland_seats.h"

#include "platform/backend/wayland_window.h"

#include <unistd.h>

#include <algorithm>

namespace {

// Carries out the route's actions in the order given. Reports wait in the client's queue, while
// moves and the look of the close gadget take effect at once.
void perform(SeatInput& s, const std::vector<PointerAction>& actions) {
    WaylandClient& client = *s.client;
    Window* w = client.find(s.route.window());
    for (const PointerAction& a : actions) {
        switch (a.kind) {
        case PointerAction::Report: client.queue.push_back(a.event); break;
        case PointerAction::StartMove:
            // The compositor accepts a move only with the serial of the input that began it, so
            // pointerButton stores that serial before it asks the route.
            if (w) xdg_toplevel_move(w->toplevel.get(), s.seat.get(), s.pressSerial);
            break;
        case PointerAction::CloseLook:
            if (w) showClosePressed(*w, a.pressed);
            break;
        }
    }
}

// The seat's pointer goes (the seat lost it or went): a press on our windows ends as the pointer
// leaving would end it.
void dropPointer(SeatInput& s) {
    perform(s, s.route.leave());
    s.pointer.reset();
    // The serial and the cursor scale belonged to the pointer just dropped; a new one brings its
    // own serial with its first enter.
    s.enterSerial = 0;
    s.cursor.scale = 0;
}

void pointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    auto* s = static_cast<SeatInput*>(data);
    WaylandClient& client = *s->client;
    // A cursor may be set only with the serial of the latest enter. It is kept, as showCursorsOver
    // needs it again while the pointer stays.
    s->enterSerial = serial;
    s->cursor.scale = 0;
    Window* w = client.windowOf(surface);
    showCursor(client, s->pointer.get(), s->enterSerial, s->cursor,
               w ? wantedScale(*w) : client.screensScale());
    // A surface that is none of our windows still gets a cursor, at the screens' scale, but
    // nothing is routed for it.
    if (!w) return;
    // Positions arrive in surface units and the route works in buffer pixels: 10 units (2560 in
    // fixed point) at scale 180 are pixel 15.
    perform(*s, s->route.enter(w->handle, w->bar, surfacePixel(x, w->scale), surfacePixel(y, w->scale)));
}

void pointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
    auto* s = static_cast<SeatInput*>(data);
    // A button still held on the content ends as PointerLost, not as MouseUp.
    perform(*s, s->route.leave());
}

void pointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto* s = static_cast<SeatInput*>(data);
    // The route keeps a handle, not a pointer to the window, so the window is looked up anew for
    // this event and the motion is dropped when there is none.
    if (Window* w = s->client->find(s->route.window()))
        perform(*s, s->route.motion(w->bar, surfacePixel(x, w->scale), surfacePixel(y, w->scale)));
}

void pointerButton(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
    auto* s = static_cast<SeatInput*>(data);
    const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
    // A release has a serial too, but it must not replace the one of the press, which StartMove
    // sends. The assignment comes before the routing because the same press may start the move.
    if (pressed) s->pressSerial = serial;
    if (Window* w = s->client->find(s->route.window())) perform(*s, s->route.button(w->bar, button, pressed));
}

// We read no key symbols: the raw codes are all the toolkit passes on.
void keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }

// The keyboard's focus coming and going is the window's focus.
void keyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
    auto* s = static_cast<SeatInput*>(data);
    Window* w = s->client->windowOf(surface);
    // With a surface that is not ours the handle becomes 0, and key() then finds no window to
    // report to. The array of keys already held at this moment is not read, so they produce no Key
    // events.
    s->keyboardWindow = w ? w->handle : 0;
    if (w) s->client->queue.push_back(news(DisplayEvent::FocusIn, w->handle));
}

void keyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
    auto* s = static_cast<SeatInput*>(data);
    // The window may have gone before the keyboard left it; FocusOut is queued only for one that
    // can still be found.
    if (s->client->find(s->keyboardWindow))
        s->client->queue.push_back(news(DisplayEvent::FocusOut, s->keyboardWindow));
    s->keyboardWindow = 0;
}

void keyModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                  uint32_t group) {
    // Nothing is queued here: the state is stored and stamped on the key events that follow. Shift
    // held (1), Lock locked (2) and group 1 give 0x2003.
    static_cast<SeatInput*>(data)->modifiers = waylandModifiers(depressed, latched, locked, group);
}

// Presses and releases with their code, time and modifiers; no keysyms (the keymap is not read).
void key(void* data, wl_keyboard*, uint32_t, uint32_t time, uint32_t code, uint32_t state) {
    auto* s = static_cast<SeatInput*>(data);
    if (!s->client->find(s->keyboardWindow)) return;
    const bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    DisplayEvent event = news(down ? DisplayEvent::Key : DisplayEvent::KeyUp, s->keyboardWindow);
    // Evdev code 30 is passed on as 38.
    event.key = toolkitKey(code);
    event.modifiers = s->modifiers;
    event.time = time;
    s->client->queue.push_back(event);
}

// Unused events get a handler that does nothing, not a null one, because libwayland aborts when an
// event arrives for a null handler. Scrolling is among them, so it does not reach the toolkit.
constexpr wl_pointer_listener kPointerListener{.enter = guarded<pointerEnter>,
                                               .leave = guarded<pointerLeave>,
                                               .motion = guarded<pointerMotion>,
                                               .button = guarded<pointerButton>,
                                               .axis = ignore,
                                               .frame = ignore,
                                               .axis_source = ignore,
                                               .axis_stop = ignore,
                                               .axis_discrete = ignore,
                                               .axis_value120 = ignore};
// The repeat settings are ignored and no timer stands in for them, so holding a key down yields a
// single Key from here.
constexpr wl_keyboard_listener kKeyboardListener{.keymap = keymap,
                                                 .enter = guarded<keyboardEnter>,
                                                 .leave = guarded<keyboardLeave>,
                                                 .key = guarded<key>,
                                                 .modifiers = guarded<keyModifiers>,
                                                 .repeat_info = ignore};

// A seat gains or loses its pointer or keyboard (a device plugged in or out).
void capabilities(void* data, wl_seat* seat, uint32_t caps) {
    auto* s = static_cast<SeatInput*>(data);
    const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER, keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
    // The event carries the seat's whole current set, not a change. Comparing it with what we hold
    // keeps a repeated event from making a second pointer or dropping one that stays.
    if (pointer && !s->pointer) {
        s->pointer.reset(made(wl_seat_get_pointer(seat)));
        wl_pointer_add_listener(s->pointer.get(), &kPointerListener, s);
    } else if (!pointer && s->pointer) {
        dropPointer(*s);
    }
    if (keyboard && !s->keyboard) {
        s->keyboard.reset(made(wl_seat_get_keyboard(seat)));
        wl_keyboard_add_listener(s->keyboard.get(), &kKeyboardListener, s);
    } else if (!keyboard && s->keyboard) {
        s->keyboard.reset();
        s->keyboardWindow = 0;
    }
}

constexpr wl_seat_listener kSeatListener{.capabilities = guarded<capabilities>, .name = ignore};

}  // namespace

void addSeat(WaylandClient& client, wl_registry* registry, uint32_t name, uint32_t version) {
    // Every seat: each has its own pointer and keyboard, and any of them may go again.
    auto s = std::make_unique<SeatInput>();
    s->client = &client;
    s->name = name;
    // Binding above the version the compositor offers is a protocol error, hence the minimum; 5 is
    // the highest version asked for.
    s->seat.reset(made(
        static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)))));
    // The listener keeps the bare address of the SeatInput, as do those of its pointer and
    // keyboard. The object lives on the heap so that this address holds when the vector of seats
    // grows.
    wl_seat_add_listener(s->seat.get(), &kSeatListener, s.get());
    client.seats.push_back(std::move(s));
}

bool removeSeat(WaylandClient& client, uint32_t name) {
    auto seat = std::find_if(client.seats.begin(), client.seats.end(),
                             [name](const auto& s) { return s->name == name; });
    // False tells the caller that the name belongs to no seat.
    if (seat == client.seats.end()) return false;
    // The pointer is dropped before the erase, since ending a held press still needs the seat's
    // route and client.
    dropPointer(**seat);
    client.seats.erase(seat);
    return true;
}

void forgetWindowInSeats(WaylandClient& client, DisplayHandle window) {
    for (auto& s : client.seats) {
        // Several seats may be on the same window, so the loop does not stop at the first. Unlike
        // leave(), forget() returns no actions, so nothing is queued for the vanished window.
        s->route.forget(window);
        if (s->keyboardWindow == window) s->keyboardWindow = 0;
    }
}

void showCursorsOver(WaylandClient& client, DisplayHandle window, int scale) {
    // A seat whose route names the window has had an enter there and no leave since, so its stored
    // serial still fits the cursor request.
    for (auto& s : client.seats)
        if (s->route.window() == window)
            showCursor(client, s->pointer.get(), s->enterSerial, s->cursor, scale);
}
