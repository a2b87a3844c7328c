// What the X11 back end's windows share: the connection and replies, atoms, screens and visuals,
// Latin-1 text and the properties window managers read.
#pragma once

#include "platform/backend/display.h"
#include "platform/backend/x11_pixels.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
    NetWmState,
    NetWmStateMaximizedVert,
    NetWmStateMaximizedHorz,
    NetWmStateFullscreen,
    MotifWmHints,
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
                                                             "_NET_ACTIVE_WINDOW",
                                                             "_NET_WM_STATE",
                                                             "_NET_WM_STATE_MAXIMIZED_VERT",
                                                             "_NET_WM_STATE_MAXIMIZED_HORZ",
                                                             "_NET_WM_STATE_FULLSCREEN",
                                                             "_MOTIF_WM_HINTS"};
using Atoms = std::array<xcb_atom_t, AtomCount>;

constexpr uint32_t kGrey = 0xaaaaaa;  // what shows of a window before its first present

inline uint16_t u16(int v) { return static_cast<uint16_t>(v); }
inline int16_t s16(int v) { return static_cast<int16_t>(v); }
inline int windowSide(int side) { return std::clamp(side, 1, kMaxSide); }

// The intern requests all go out before the first reply is awaited: one round trip for the lot.
Atoms internAtoms(xcb_connection_t* c);
// The screen $DISPLAY names, or null when there is no connection.
xcb_screen_t* screenOf(xcb_connection_t* c, int number);
// WM_NAME and the core fonts are Latin-1: what lies beyond it becomes '?'.
std::string latin1(std::string_view utf8);
// Every visual of the screen, with its depth's bits per pixel from the setup's pixmap formats.
std::vector<X11VisualCandidate> visualsOf(const xcb_setup_t* setup, const xcb_screen_t& screen);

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
    // _MOTIF_WM_HINTS: the functions and frame decorations without resizing and maximizing (a
    // move, iconify and close are left). Managers that read the functions (openbox, xfwm4) offer
    // no maximize; weston's X window manager reads only the decorations and then draws no
    // maximize button, though it still maximizes on request (the window undoes that itself).
    void notResizable() const {
        constexpr uint32_t kFunctions = 1u << 0, kDecorations = 1u << 1;
        constexpr uint32_t kMove = 1u << 2, kMinimize = 1u << 3, kClose = 1u << 5;
        constexpr uint32_t kBorder = 1u << 1, kTitle = 1u << 3, kMenu = 1u << 4, kIconify = 1u << 5;
        const std::array<uint32_t, 5> hints{kFunctions | kDecorations, kMove | kMinimize | kClose,
                                            kBorder | kTitle | kMenu | kIconify, 0, 0};
        cards(atoms[MotifWmHints], atoms[MotifWmHints], hints);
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
