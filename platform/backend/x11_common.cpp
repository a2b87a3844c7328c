// What the X11 back end's windows share: atoms interned in one round trip, screens, visuals and
// Latin-1 text.
#include "platform/backend/x11_common.h"

#include <map>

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

// Every visual of the screen, with its depth's bits per pixel from the setup's pixmap formats.
std::vector<X11VisualCandidate> visualsOf(const xcb_setup_t* setup, const xcb_screen_t& screen) {
    std::map<uint8_t, int> bitsPerPixel;
    const xcb_format_t* formats = xcb_setup_pixmap_formats(setup);
    for (int i = 0; i < xcb_setup_pixmap_formats_length(setup); ++i)
        bitsPerPixel[formats[i].depth] = formats[i].bits_per_pixel;
    std::vector<X11VisualCandidate> visuals;
    for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            visuals.push_back({v.data->visual_id, d.data->depth, v.data->_class, v.data->red_mask,
                               v.data->green_mask, v.data->blue_mask, bitsPerPixel[d.data->depth],
                               v.data->visual_id == screen.root_visual});
    return visuals;
}
