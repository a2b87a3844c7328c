// The start-up message box on X11: a small window with the message in the server's own "fixed"
// font, shown until the user closes it, for a game started from the desktop that cannot go on.
#include "platform/backend/x11_message.h"

#include "platform/backend/scale.h"
#include "platform/backend/x11_common.h"
#include "platform/backend/x11_events.h"
#include "platform/backend/x11_pixels.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kMargin = 12;  // around the message box's text

// An unmapped window of the root's depth and visual, centred on the screen: the message box.
xcb_window_t createCentred(xcb_connection_t* c, const xcb_screen_t& screen, int width, int height,
                           uint32_t background, uint32_t events) {
    const xcb_window_t window = xcb_generate_id(c);
    const auto [x, y] = centredIn({0, 0, screen.width_in_pixels, screen.height_in_pixels}, width, height);
    const std::array<uint32_t, 2> values{background, events};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen.root, s16(x), s16(y), u16(width), u16(height),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values.data());
    return window;
}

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

// The grey of a window before its first present, as the root visual shows it; white where that
// visual is not one we can write.
uint32_t rootGrey(xcb_connection_t* c, const xcb_screen_t& screen) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (const X11VisualCandidate& v : visualsOf(setup, screen))
        if (v.root)
            if (std::optional<X11PixelFormat> format =
                    x11PixelFormat(v, setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST))
                return X11PixelConverter(*format).pixel(kGrey);
    return screen.white_pixel;
}

}  // namespace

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
    const uint32_t grey = rootGrey(c, *screen);
    const xcb_window_t window = createCentred(c, *screen, width, height, grey, events);
    const Properties p{c, atoms, window};
    p.title(title);
    p.identity(std::array{atoms[WmDeleteWindow]});
    p.fixedSize(width, height);
    p.group(window);
    p.type(NetWmWindowTypeDialog);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::array<uint32_t, 3> values{screen->black_pixel, grey, font};
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT, values.data());
    xcb_map_window(c, window);
    xcb_flush(c);
    waitForDismissal(c, window, gc, *text, atoms);
}
